// The search without the screen: FindLine over a data file, counting the lines
// that hold the query and reading the first piece of each as the listing does, so
// that the reader can be timed and profiled apart from the finder; or, with a
// printer file, the finder's print pass alone: every line whose first occurrence
// is past its first byte printed to the file.
//
//   line_scan FILE QUERY [PRINTER-FILE]
//
// Prints the number of matching lines (printed lines), then the seconds taken.
#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "host/posix_files.h"
#include "host/printer_targets.h"
#include "host/read_ahead.h"
#include "machine/platform_link.h"
#include "machine/printer.h"
#include "machine/services.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: line_scan FILE QUERY [PRINTER-FILE]\n");
    return 2;
  }
  const std::string_view query = argv[2];
  const bool prints = argc == 4;
  try {
    vexa::InstallFileSystem(vexa::MakePosixFileSystem(vexa::StartReadAhead));
    if (prints) vexa::UsePrinterTarget(vexa::MakePrinterTarget(std::string(argv[3]), "line_scan"));
    const auto start = std::chrono::steady_clock::now();
    long long matches = 0;
    std::size_t bytes = 0;
    vexa::OpenInputFile(argv[1]);
    std::size_t position = 0;
    while (vexa::FindLine(query, position)) {
      if (!prints) {
        ++matches;
        bytes += vexa::ReadLinePiece().size();
        continue;
      }
      if (position < 2) continue;
      ++matches;
      for (std::string_view piece; !(piece = vexa::ReadLinePiece()).empty();) {
        vexa::PrinterLinePiece(piece);
      }
      vexa::EndPrinterLine();
    }
    vexa::CloseFile();
    if (prints) vexa::EndPrintJob();
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::printf("%lld\n%.3f\n", matches, seconds.count());
    return bytes > 0 || matches == 0 || prints ? 0 : 1;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "line_scan: %s\n", failure.what());
    return 1;
  }
}
