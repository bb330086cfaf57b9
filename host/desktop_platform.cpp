// The desktop platform: settings from the process environment, the window host or
// the headless host, and the OS side of the machine's devices: the POSIX files
// with their read-ahead, and the printer target VEXA_PRINTER names, or with it
// unset the spooler that falls back to a file (printer_targets.h).
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "host/headless/headless_host.h"
#include "host/platform.h"
#include "host/posix_files.h"
#include "host/printer_targets.h"
#include "host/read_ahead.h"
#include "host/settings.h"
#include "host/time_of_day.h"
#if VEXA_WINDOW_HOST
#include "host/window/window_host.h"
#endif
#include "machine/emulated_time.h"
#include "machine/platform_link.h"
#include "machine/printer.h"
#include "machine/services.h"

namespace vexa {

#if VEXA_WINDOW_HOST
namespace {

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace
#endif

namespace {

// What the machine reaches the OS through (machine/platform_link.h): the files,
// big ones read ahead, the printer the settings name, and the time of day.
void InstallDesktopDevices(const char* programName, const HostSettings& settings) {
  InstallFileSystem(MakePosixFileSystem(StartReadAhead));
  UseTimeOfDay(SystemTimeOfDay);
  UsePrinterTarget(MakePrinterTarget(settings.printer, programName));
}

}  // namespace

std::optional<std::string> PlatformSetting(const char* name) {
  return EnvironmentSetting(name);
}

std::unique_ptr<Host> MakePlatformHost(const char* programName, HostSettings settings) {
  InstallDesktopDevices(programName, settings);
  SetSpeed(settings.speed);
  if (settings.video == Video::kWindow) {
#if VEXA_WINDOW_HOST
    WindowSettings window;
    window.captureFolder =
        settings.captureFolder.value_or(DefaultCaptureFolder(PlatformSetting, ReadWholeFile));
    window.recordFile = settings.recordFile;
    return MakeWindowHost(programName, std::move(window));
#else
    (void)programName;
    Refuse("this build has no window host; set VEXA_VIDEO=headless");
#endif
  }
  HeadlessSettings headless;
  headless.keys = std::move(settings.keys);
  if (settings.snapshotFolder) {
    std::error_code error;
    std::filesystem::create_directories(*settings.snapshotFolder, error);
    if (error) {
      Refuse("cannot create the snapshot folder " + settings.snapshotFolder->string() + ": " +
             error.message());
    }
    headless.snapshotFolder = settings.snapshotFolder->string();
  }
  if (settings.recordFile) headless.recordFile = settings.recordFile->string();
  return MakeHeadlessHost(std::move(headless));
}

}  // namespace vexa
