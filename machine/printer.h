// Where printer lines go, and where a print job ends. PrinterLine itself is a
// display service (services.h): it lays the text out in 80-column lines ended by
// CR LF and hands the bytes to the printer target: the first 64 KiB of a job line
// by line as they are printed, the rest of a long job about 64 KiB at a time and
// what is left when it ends, every piece ending where a line of text ends (but
// for a text longer than a piece, which goes over in pieces that end at its
// 80-column breaks).
//
// A print job is the run of printer lines between two waits of the program: it
// starts with its first line and ends at the next Pause, ReadLine or WaitKeyTrap,
// or when the run ends.
#pragma once

#include <memory>
#include <string_view>

namespace vexa {

// Where the bytes of print jobs go: the platform's (platform_link.h), the
// desktop's file, program and spooler targets or the page's printer panel. Until
// a target is set up, printing is refused. Each operation refuses (services.h)
// when the target cannot do it.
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

// Ends the print job that is running, if any, as complete (PrinterTarget::EndJob);
// refused when the target cannot hand it on.
void EndPrintJob();

// Lets go of the print job that is running, if any, as cut short: the bytes not
// yet handed to the target (at most the last 64 KiB and a line of text of a long
// job, or 128 KiB of one giant line) are dropped.
void AbandonPrintJob() noexcept;

}  // namespace vexa
