// The printer: 80-column lines ended by CR LF, handed one print job at a time to
// the printer target that is set up (printer.h). Where the bytes go is the target's.
#include "machine/printer.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "machine/services.h"

namespace vexa {
namespace {

// Printer lines are sent in writes of about this size at most.
constexpr std::size_t kWritePieceBytes = 64 * 1024;
constexpr std::size_t kPrinterColumns = 80;

struct Printer {
  std::unique_ptr<PrinterTarget> target;  // none until one is set up
  bool jobRunning = false;
};

Printer& ThePrinter() {
  static Printer printer;
  return printer;
}

}  // namespace

void UsePrinterTarget(std::unique_ptr<PrinterTarget> target) {
  Printer& printer = ThePrinter();
  AbandonPrintJob();
  printer.target = std::move(target);
}

void EndPrintJob() {
  Printer& printer = ThePrinter();
  if (!printer.jobRunning) return;
  try {
    printer.target->EndJob();
  } catch (...) {
    AbandonPrintJob();  // refused or stopped: what is left of the job goes
    throw;
  }
  printer.jobRunning = false;
}

void AbandonPrintJob() noexcept {
  Printer& printer = ThePrinter();
  if (!printer.jobRunning) return;
  printer.jobRunning = false;
  printer.target->AbandonJob();
}

void PrinterLine(std::string_view text) {
  Printer& printer = ThePrinter();
  if (!printer.target) Refuse("cannot print: no printer is set up");
  if (!printer.jobRunning) {
    printer.target->StartJob();
    printer.jobRunning = true;
  }
  // Text wider than the paper continues on further lines; empty text still feeds one.
  // A long text goes out in pieces, so printing it takes no copy of the whole.
  std::string lines;
  std::size_t start = 0;
  try {
    do {
      lines.append(text.substr(start, kPrinterColumns)).append("\r\n");
      start += kPrinterColumns;
      if (lines.size() >= kWritePieceBytes) {
        printer.target->Write(lines);
        lines.clear();
      }
    } while (start < text.size());
    if (!lines.empty()) printer.target->Write(lines);
  } catch (...) {
    AbandonPrintJob();  // refused or stopped in the middle of the job
    throw;
  }
}

}  // namespace vexa
