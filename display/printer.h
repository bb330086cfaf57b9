// Where printer lines go, and where a print job ends. PrinterLine itself is a
// display service (services.h).
#pragma once

namespace vexa {

// The printer target, from the value of VEXA_PRINTER (nullptr when unset):
//   a path             every printer line is appended to that file or device;
//   "|program arg ..." every print job is piped into a new process of the
//                      program, the words split on blanks and started without
//                      a shell;
//   unset              every print job goes to the system's spooler (lp -s).
// Only stores the setting (and has SIGPIPE ignored, so that a program that stops
// reading shows as a failed write): a target that does not work is refused when
// printed to.
void ConfigurePrinter(const char* setting);

// Ends the print job that is running, if any: a job is the run of printer lines
// between two waits of the program. For a program target its input is closed and
// the process waited for; refused when it cannot be started or exits non-zero.
void EndPrintJob();

}  // namespace vexa
