// The printer when none is set: each print job goes to the system's spooler, and
// where there is none, to a file, so that printing never ends a run for want of
// a spooler.
#pragma once

#include <memory>
#include <string>

#include "machine/printer.h"  // PrinterTarget

namespace vexa {

// Each job is collected in a temporary file and, when it ends, handed to
// `lp -s` (no shell, the job on its standard input). When lp cannot be found or
// says it has no default destination, that job and every later one of the run is
// appended to `<program>-printout.txt` in the working directory instead (in the
// home folder where the working directory takes no file), and one line on
// standard error, signed by `program`, says so at the first. Any other failure of
// lp is refused with what lp said.
std::unique_ptr<PrinterTarget> MakeSpoolerPrinter(const std::string& program);

// The file the spooler printer of `program` falls back to.
std::string PrintoutFileName(const std::string& program);

}  // namespace vexa
