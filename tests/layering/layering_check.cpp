// Checks the #include lines of every source file of the repository against the
// layering rules (include_rules.h); lists what breaks them and fails if anything does.
// usage: layering_check <top of the repository>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "include_rules.h"

namespace {

namespace fs = std::filesystem;

// The folders of the code; build folders and anything hidden are not looked at.
constexpr const char* kCodeFolders[] = {"machine", "host",  "kit",   "assets", "finder",
                                        "demo",    "tools", "tests", "bench",  "fuzz"};

bool IsSource(const fs::path& path) {
  const std::string extension = path.extension().string();
  return extension == ".cpp" || extension == ".h" || extension == ".cc" || extension == ".hpp";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: layering_check <top of the repository>\n";
    return 2;
  }
  const fs::path top = argv[1];
  std::vector<std::string> files;
  for (const char* folder : kCodeFolders) {
    if (!fs::is_directory(top / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(top / folder)) {
      if (entry.is_regular_file() && IsSource(entry.path())) {
        files.push_back(fs::relative(entry.path(), top).generic_string());
      }
    }
  }
  std::sort(files.begin(), files.end());

  int broken = 0;
  int checked = 0;
  for (const std::string& file : files) {
    std::ifstream in(top / file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    for (const vexa::layering::Include& include : vexa::layering::IncludesOf(file, text.str())) {
      ++checked;
      if (const auto why = vexa::layering::Violation(include)) {
        std::cerr << file << ":" << include.line << ": includes " << (include.angled ? "<" : "\"")
                  << include.header << (include.angled ? ">" : "\"") << ": " << *why << "\n";
        ++broken;
      }
    }
  }
  std::cout << files.size() << " files, " << checked << " includes, " << broken
            << " breaking the layering\n";
  if (files.empty()) {
    std::cerr << "no sources found under " << top << "\n";
    return 1;
  }
  return broken == 0 ? 0 : 1;
}
