// The browser platform: the settings from the page's address (the page hands them
// over as Module.vexaSettings, by their VEXA_* names), the host they name (the
// page's canvas, host_table.h) and the printer panel as the printer. Settings
// that name files are refused: the page has none to write.
#include <emscripten/emscripten.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "host/host_table.h"
#include "host/platform.h"
#include "host/posix_files.h"
#include "host/settings.h"
#include "host/time_of_day.h"
#include "host/web/web_host.h"
#include "machine/emulated_time.h"
#include "machine/platform_link.h"
#include "machine/printer.h"
#include "machine/services.h"

// The UTF-8 length of a setting's value; -1 when the page did not set it. (The
// page's side holds the logic: clang-format does not know JavaScript.)
EM_JS(int, vexa_web_setting_length, (const char* name),
      { return Module.vexaHost.settingLength(UTF8ToString(name)); });

EM_JS(void, vexa_web_setting_copy, (const char* name, char* out, int size),
      { Module.vexaHost.settingCopy(UTF8ToString(name), out, size); });

namespace vexa {
namespace {

// A file the page was not given.
std::string MissingInThePage(const std::string& name) {
  return "the page has no " + name + ": choose one, or drop it on the page";
}

// What the machine reaches the page through (machine/platform_link.h): the file
// the page chose, in emscripten's file system, read in order (a page has no
// threads), the printer panel, and the browser's time of day.
void InstallPageDevices() {
  InstallFileSystem(MakePosixFileSystem(nullptr, MissingInThePage));
  UseTimeOfDay(SystemTimeOfDay);
  UsePrinterTarget(MakePrinterPanel());
}

}  // namespace

std::optional<std::string> PlatformSetting(const char* name) {
  const int length = vexa_web_setting_length(name);
  if (length < 0) return std::nullopt;
  std::string value(static_cast<std::size_t>(length) + 1, '\0');
  vexa_web_setting_copy(name, value.data(), length + 1);
  value.resize(static_cast<std::size_t>(length));
  return value;
}

std::unique_ptr<Host> MakePlatformHost(const char* programName, HostSettings settings) {
  if (settings.printer) {
    Refuse("VEXA_PRINTER is for the desktop: the page's print jobs go to its printer panel");
  }
  if (settings.snapshotFolder) {
    Refuse("VEXA_SNAPSHOTS is for the desktop: the page has the screenshot button");
  }
  if (settings.recordFile) Refuse("VEXA_RECORD is for the desktop: the page records nothing");
  if (settings.captureFolder) {
    Refuse("VEXA_CAPTURE is for the desktop: the page's screenshots are downloads");
  }
  InstallPageDevices();
  SetSpeed(settings.speed);
  const std::string video = settings.video;
  return MakeHost(video, programName, std::move(settings));
}

}  // namespace vexa
