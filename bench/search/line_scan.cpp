// The search loop without the screen: reads a data file with the input file
// service and counts the lines that contain the query, as the finder's search
// pass does, so that the reading can be timed against `grep -F -c`.
//
//   line_scan FILE QUERY
//
// Prints the number of matching lines, then the seconds taken.
#include <chrono>
#include <cstdio>
#include <exception>
#include <string_view>

#include "machine/services.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: line_scan FILE QUERY\n");
    return 2;
  }
  const std::string_view query = argv[2];
  try {
    const auto start = std::chrono::steady_clock::now();
    long long matches = 0;
    vexa::OpenInputFile(argv[1]);
    while (!vexa::EndOfFile()) {
      const std::string_view line = vexa::ReadFileLine();
      if (!line.empty() && line.find(query) != std::string_view::npos) ++matches;
    }
    vexa::CloseFile();
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::printf("%lld\n%.3f\n", matches, seconds.count());
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "line_scan: %s\n", failure.what());
    return 1;
  }
  return 0;
}
