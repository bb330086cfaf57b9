// The desktop platform: settings from the process environment, the host VEXA_VIDEO
// names (host_table.h), and the OS side of the machine's devices: the POSIX files
// with their read-ahead, and the printer target VEXA_PRINTER names, or with it
// unset the spooler that falls back to a file (printer_targets.h). A transcript
// (VEXA_TRANSCRIPT) is written beside whichever host runs (transcript.h).
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "host/host_table.h"
#include "host/platform.h"
#include "host/posix_files.h"
#include "host/printer_targets.h"
#include "host/read_ahead.h"
#include "host/settings.h"
#include "host/time_of_day.h"
#include "host/transcript.h"
#include "machine/emulated_time.h"
#include "machine/platform_link.h"
#include "machine/printer.h"
#include "machine/services.h"

namespace vexa {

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
  if (settings.snapshotFolder) {
    std::error_code error;
    std::filesystem::create_directories(*settings.snapshotFolder, error);
    if (error) {
      Refuse("cannot create the snapshot folder " + settings.snapshotFolder->string() + ": " +
             error.message());
    }
  }
  // Opened first: a transcript that cannot be written is refused before a window opens.
  std::unique_ptr<TranscriptOutput> transcript;
  if (settings.transcript) transcript = std::make_unique<TranscriptOutput>(*settings.transcript);
  const std::string video = settings.video;
  std::unique_ptr<Host> host = MakeHost(video, programName, std::move(settings));
  if (transcript) host = WithTranscript(std::move(host), std::move(transcript));
  return host;
}

}  // namespace vexa
