// The search without the screen: FindLine over a data file, counting the lines
// that hold the query and reading the first piece of each as the listing does, so
// that the reader can be timed and profiled apart from the finder.
//
//   line_scan FILE QUERY
//
// Prints the number of matching lines, then the seconds taken.
#include <chrono>
#include <cstdio>
#include <exception>
#include <string_view>

#include "host/posix_files.h"
#include "host/read_ahead.h"
#include "machine/platform_link.h"
#include "machine/services.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: line_scan FILE QUERY\n");
    return 2;
  }
  const std::string_view query = argv[2];
  try {
    vexa::InstallFileSystem(vexa::MakePosixFileSystem(vexa::StartReadAhead));
    const auto start = std::chrono::steady_clock::now();
    long long matches = 0;
    std::size_t bytes = 0;
    vexa::OpenInputFile(argv[1]);
    std::size_t position = 0;
    while (vexa::FindLine(query, position)) {
      ++matches;
      bytes += vexa::ReadLinePiece().size();
    }
    vexa::CloseFile();
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::printf("%lld\n%.3f\n", matches, seconds.count());
    return bytes > 0 || matches == 0 ? 0 : 1;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "line_scan: %s\n", failure.what());
    return 1;
  }
}
