// The printer targets of the desktop, chosen by the value of VEXA_PRINTER. They
// need processes and files of the OS, so only desktop builds have them.
#pragma once

namespace vexa {

// Sets up the printer target for the value of VEXA_PRINTER (nullptr when unset):
//   a path             every printer line is appended to that file or device;
//   "|program arg ..." every print job is piped into a new process of the
//                      program, the words split on blanks and started without
//                      a shell; its input is closed and the process waited for
//                      as the job ends, which is refused when the program cannot
//                      be started or exits non-zero;
//   unset              every print job goes to the system's spooler (lp -s);
//                      the desktop platform puts host/spooler_printer.h's
//                      target in its place, which falls back to a file.
// Only stores the setting (and has SIGPIPE ignored, so that a program that stops
// reading shows as a failed write): a target that does not work is refused when
// printed to.
void ConfigurePrinter(const char* setting);

}  // namespace vexa
