// The desktop platform: settings from the process environment, and the host
// VEXA_VIDEO names (host_table.h), with the printer target VEXA_PRINTER names, or
// with it unset the spooler that falls back to a file (spooler_printer.h).
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "host/host_table.h"
#include "host/platform.h"
#include "host/settings.h"
#include "host/spooler_printer.h"
#include "machine/emulated_time.h"
#include "machine/printer.h"
#include "machine/printer_targets.h"
#include "machine/services.h"

namespace vexa {

std::optional<std::string> PlatformSetting(const char* name) {
  return EnvironmentSetting(name);
}

std::unique_ptr<Host> MakePlatformHost(const char* programName, HostSettings settings) {
  if (settings.printer) {
    ConfigurePrinter(settings.printer->c_str());
  } else {
    UsePrinterTarget(MakeSpoolerPrinter(programName));
  }
  SetSpeed(settings.speed);
  if (settings.snapshotFolder) {
    std::error_code error;
    std::filesystem::create_directories(*settings.snapshotFolder, error);
    if (error) {
      Refuse("cannot create the snapshot folder " + settings.snapshotFolder->string() + ": " +
             error.message());
    }
  }
  const std::string video = settings.video;
  return MakeHost(video, programName, std::move(settings));
}

}  // namespace vexa
