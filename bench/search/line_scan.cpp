// The search loop without the screen: reads a data file with the input file
// service and counts the lines that contain the query, as the finder's search
// pass does, so its speed can be held against `grep -F -c`.
//
//   line_scan FILE QUERY [find|horspool]
//
// Prints the number of matching lines, then the seconds taken.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include "display/services.h"

namespace {

using Contains = std::function<bool(std::string_view)>;

Contains MakeContains(std::string_view method, const std::string& query) {
  if (method == "horspool") {
    const std::boyer_moore_horspool_searcher searcher(query.begin(), query.end());
    return [searcher](std::string_view line) {
      return !line.empty() && searcher(line.begin(), line.end()).first != line.end();
    };
  }
  return [&query](std::string_view line) {
    return !line.empty() && line.find(query) != std::string_view::npos;
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4 ||
      (argc == 4 && std::strcmp(argv[3], "find") != 0 && std::strcmp(argv[3], "horspool") != 0)) {
    std::fprintf(stderr, "usage: line_scan FILE QUERY [find|horspool]\n");
    return 2;
  }
  const std::string query = argv[2];
  const Contains contains = MakeContains(argc == 4 ? argv[3] : "find", query);
  try {
    const auto start = std::chrono::steady_clock::now();
    long long matches = 0;
    vexa::OpenInputFile(argv[1]);
    while (!vexa::EndOfFile()) {
      if (contains(vexa::ReadFileLine())) ++matches;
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
