// The desktop's printer targets, chosen by the value of VEXA_PRINTER, a host
// setting. They need processes and files of the OS, so only desktop builds have
// them; the page has its printer panel.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "machine/printer.h"  // PrinterTarget

namespace vexa {

// The printer target for the value of VEXA_PRINTER (nullopt when it is unset):
//   a path             every printer line is appended to that file or device;
//   "|command"         every print job is piped into a new run of the command by
//                      /bin/sh -c, as other programs run a user's print command:
//                      the job on its standard input, never on the command line;
//                      its input is closed and the shell waited for as the job
//                      ends, which is refused when the command cannot be run or
//                      fails (a status other than 0);
//   unset              every print job goes to the system's spooler, or to a file
//                      named after `program` where there is none
//                      (spooler_printer.h).
// A path or a program has SIGPIPE ignored, so that a program that stops reading
// shows as a failed write. Only the setting is stored: a target that does not
// work is refused when printed to.
std::unique_ptr<PrinterTarget> MakePrinterTarget(const std::optional<std::string>& setting,
                                                 const std::string& program);

}  // namespace vexa
