// The printer: 80-column lines ended by CR LF, handed one print job at a time to
// the printer target that is set up (printer.h): line by line at first, and a long
// job in pieces of about 64 KiB. Where the bytes go is the target's.
//
// Every piece handed over ends where a line of text ends, so runs that print to
// one file at once (each write appended whole) never splice each other's lines.
// The one exception is a text longer than a piece (64 KiB): it goes over in pieces
// that each end at one of its 80-column breaks, and another run's lines may come
// between them.
#include "machine/printer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "machine/services.h"

namespace vexa {
namespace {

// The first bytes of a job are handed to the target line by line, as they are
// printed; after that, a job that goes on is handed over in pieces of this size
// and up to one line of text more, and what is left at its end. A line of text
// that grows to twice the size is handed over up to one of its 80-column breaks.
constexpr std::size_t kWritePieceBytes = 64 * 1024;
constexpr std::size_t kPrinterColumns = 80;
constexpr std::size_t kMostPendingBytes = 2 * kWritePieceBytes;

// The bytes of the job not yet handed to the target: room for a piece, the line
// of text that passes it, and the next piece of a text longer than a piece.
constexpr std::size_t kPendingRoom = kMostPendingBytes + 2 * (kPrinterColumns + 2);

struct Printer {
  std::unique_ptr<PrinterTarget> target;  // none until one is set up
  bool jobRunning = false;
  std::unique_ptr<char[]> pending;  // kPendingRoom bytes, once a job has run
  std::size_t pendingSize = 0;      // bytes of the job not yet handed to the target
  std::size_t column = 0;           // characters on the printer line being laid out
  std::size_t handedOver = 0;       // bytes of the job handed to the target

  void Append(const char* bytes, std::size_t count) {
    std::memcpy(pending.get() + pendingSize, bytes, count);
    pendingSize += count;
  }
  void AppendLineEnd() {
    pending[pendingSize] = '\r';
    pending[pendingSize + 1] = '\n';
    pendingSize += 2;
  }
};

// At namespace scope rather than inside a function, so that every printer line
// goes without the check a function's static takes.
Printer thePrinter;

Printer& ThePrinter() {
  return thePrinter;
}

// Hands the pending bytes to the target; a job the target refuses, or a stop on
// the way, is let go of.
void Flush(Printer& printer) {
  if (printer.pendingSize == 0) return;
  try {
    printer.target->Write(std::string_view(printer.pending.get(), printer.pendingSize));
  } catch (...) {
    AbandonPrintJob();
    throw;
  }
  printer.handedOver += printer.pendingSize;
  printer.pendingSize = 0;
}

void StartJob(Printer& printer) {
  if (!printer.target) Refuse("cannot print: no printer is set up");
  printer.target->StartJob();
  printer.jobRunning = true;
  printer.handedOver = 0;
  printer.pendingSize = 0;
  if (!printer.pending) printer.pending = std::make_unique<char[]>(kPendingRoom);
}

Printer& PrinterWithJob() {
  Printer& printer = ThePrinter();
  if (!printer.jobRunning) [[unlikely]]
    StartJob(printer);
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
  // A line sent in pieces and not ended is ended with the job.
  if (printer.column > 0) printer.AppendLineEnd();
  printer.column = 0;
  Flush(printer);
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
  // What the target has not been handed yet is not handed on.
  printer.pendingSize = 0;
  printer.column = 0;
  printer.target->AbandonJob();
}

// Text wider than the paper continues on further lines: a line is broken before
// its 81st character, and so on.
void PrinterLinePiece(std::string_view piece) {
  Printer& printer = PrinterWithJob();
  // Most pieces are a whole line of text that fits the paper.
  if (printer.column + piece.size() <= kPrinterColumns) [[likely]] {
    printer.Append(piece.data(), piece.size());
    printer.column += piece.size();
    return;
  }
  while (!piece.empty()) {
    if (printer.column == kPrinterColumns) {
      printer.AppendLineEnd();
      printer.column = 0;
      // A text longer than a piece goes on in the next piece from a break.
      if (printer.pendingSize >= kMostPendingBytes) Flush(printer);
    }
    const std::size_t take = std::min(piece.size(), kPrinterColumns - printer.column);
    printer.Append(piece.data(), take);
    printer.column += take;
    piece.remove_prefix(take);
  }
}

void EndPrinterLine() {
  Printer& printer = PrinterWithJob();
  printer.AppendLineEnd();
  printer.column = 0;
  if (printer.handedOver < kWritePieceBytes || printer.pendingSize >= kWritePieceBytes) {
    Flush(printer);
  }
}

// Empty text still feeds one line.
void PrinterLine(std::string_view text) {
  PrinterLinePiece(text);
  EndPrinterLine();
}

}  // namespace vexa
