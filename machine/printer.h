// Where printer lines go, and where a print job ends. PrinterLine itself is a
// display service (services.h): it lays the text out in 80-column lines ended by
// CR LF and hands the bytes to the printer target.
//
// A print job is the run of printer lines between two waits of the program: it
// starts with its first line and ends at the next Pause, ReadLine or WaitKeyTrap,
// or when the run ends.
#pragma once

#include <memory>
#include <string_view>

namespace vexa {

// Where the bytes of print jobs go. The machine has a file target and a program
// target (ConfigurePrinter); a host may bring its own (a page's printer panel).
// Each operation refuses (services.h) when the target cannot do it.
class PrinterTarget {
 public:
  virtual ~PrinterTarget() = default;
  // Before the first bytes of a job.
  virtual void StartJob() = 0;
  // More bytes of the job that is running.
  virtual void Write(std::string_view bytes) = 0;
  // The job is complete: hand it on.
  virtual void EndJob() = 0;
  // The job was cut short (the run is ending early): let go of it without handing
  // it on as if it were complete. Never refuses.
  virtual void AbandonJob() noexcept = 0;
};

// Makes `target` the printer, ending nothing: call it between jobs.
void UsePrinterTarget(std::unique_ptr<PrinterTarget> target);

// The printer target from the value of VEXA_PRINTER (nullptr when unset):
//   a path             every printer line is appended to that file or device;
//   "|program arg ..." every print job is piped into a new process of the
//                      program, the words split on blanks and started without
//                      a shell;
//   unset              every print job goes to the system's spooler (lp -s).
// Only stores the setting (and has SIGPIPE ignored, so that a program that stops
// reading shows as a failed write): a target that does not work is refused when
// printed to.
void ConfigurePrinter(const char* setting);

// Ends the print job that is running, if any, as complete. For a program target
// its input is closed and the process waited for; refused when it cannot be
// started or exits non-zero.
void EndPrintJob();

// Lets go of the print job that is running, if any, as cut short.
void AbandonPrintJob() noexcept;

}  // namespace vexa
