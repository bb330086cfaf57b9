// The browser platform: the settings from the page's address (the page hands them
// over as Module.vexaSettings, by their VEXA_* names), the host they name (the
// page's canvas, host_table.h), the file the page holds as the input file and
// the printer panel as the printer. Settings that name files are refused: the
// page has none to write. A test driver has the page fail as headless runs do:
//   VEXA_PRINTER=refuse     the printer refuses every job;
//   VEXA_KEYS_END=end       the run ends (status 2) once the key script is used up
//                           and the program waits for a key;
//   VEXA_SNAPSHOTS=events   the headless snapshots, told to the page's script.
#include <emscripten/emscripten.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "host/host_table.h"
#include "host/platform.h"
#include "host/settings.h"
#include "host/time_of_day.h"
#include "host/web/web_files.h"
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
// the page holds, read in order where it lies (a page has no threads to read
// ahead on), the printer panel, and the browser's time of day.
void InstallPageDevices(bool printerRefuses) {
  InstallFileSystem(MakePageFileSystem(MissingInThePage));
  UseTimeOfDay(SystemTimeOfDay);
  UsePrinterTarget(MakePrinterPanel(printerRefuses));
}

// A page setting that takes one value besides its unset default.
bool PageSwitch(const char* name, const std::optional<std::string>& value, const char* on,
                const char* otherwise) {
  if (!value || value->empty()) return false;
  if (*value == on) return true;
  Refuse(std::string(name) + " in the page can only be \"" + on + "\" (" + otherwise + "), not \"" +
         *value + "\"");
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
  const bool printerRefuses =
      PageSwitch("VEXA_PRINTER", settings.printer, "refuse",
                 "a printer that refuses; the page's print jobs go to its printer panel");
  PageSwitch(
      "VEXA_SNAPSHOTS",
      settings.snapshotFolder ? std::optional(settings.snapshotFolder->string()) : std::nullopt,
      "events", "snapshots told to the page's script; the page writes no files");
  PageSwitch("VEXA_KEYS_END", PlatformSetting("VEXA_KEYS_END"), "end",
             "the run ends when the key script is used up");
  if (settings.recordFile) Refuse("VEXA_RECORD is for the desktop: the page records nothing");
  if (settings.captureFolder) {
    Refuse("VEXA_CAPTURE is for the desktop: the page's screenshots are downloads");
  }
  InstallPageDevices(printerRefuses);
  SetSpeed(settings.speed);
  const std::string video = settings.video;
  return MakeHost(video, programName, std::move(settings));
}

std::unique_ptr<Host> MakePageHost(HostSettings settings) {
  WebHostSettings web;
  web.keys = std::move(settings.keys);
  const std::optional<std::string> keysEnd = PlatformSetting("VEXA_KEYS_END");
  web.endWhenKeysRunOut = keysEnd && !keysEnd->empty();
  web.snapshotEvents = settings.snapshotFolder.has_value();
  return MakeWebHost(std::move(web));
}

}  // namespace vexa
