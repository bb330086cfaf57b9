/*
 * Splits bytes into lines in a single pass with two flags of state, then searches each line on its
 * own; ModelFound joins the two steps and keeps the lines whose position is not 0.
 */
#include "tests/support/line_model.h"

#include <cstdio>

namespace vexa::test {

void PrintTo(const FoundLine& found, std::ostream* out) {
  *out << "{at " << found.position << ", " << found.line.size() << " bytes \"";
  for (std::size_t i = 0; i < found.line.size() && i < 60; ++i) {
    const auto c = static_cast<unsigned char>(found.line[i]);
    if (c >= 32 && c < 127 && c != '\\') {
      *out << found.line[i];
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      *out << escaped;
    }
  }
  *out << (found.line.size() > 60 ? "...\"}" : "\"}");
}

std::vector<std::string> ModelLines(std::string_view bytes) {
  // Without a Ctrl-Z, find gives npos and substr keeps everything.
  bytes = bytes.substr(0, bytes.find('\x1a'));
  std::vector<std::string> lines;
  std::string line;
  bool inLine = false;
  bool skipLineFeed = false;
  for (const char c : bytes) {
    // Dropped before the flags are looked at, so a NUL between a carriage return and its line feed
    // does not stop the line feed from being skipped.
    if (c == '\0') continue;
    if (skipLineFeed) {
      skipLineFeed = false;
      if (c == '\n') continue;
    }
    // `inLine` is true only when `line` holds a byte, which is what allows back(). "a\n\rb"
    // therefore stays one line.
    if (c == '\r' && !(inLine && line.back() == '\n')) {
      lines.push_back(line);
      line.clear();
      inLine = false;
      skipLineFeed = true;
      continue;
    }
    line += c;
    inLine = true;
  }
  if (inLine) lines.push_back(line);
  return lines;
}

std::size_t ModelPosition(std::string_view line, std::string_view text) {
  if (line.empty()) return 0;
  const std::size_t found = line.find(text);
  return found == std::string_view::npos ? 0 : found + 1;
}

std::vector<FoundLine> ModelFound(std::string_view bytes, std::string_view text) {
  std::vector<FoundLine> found;
  for (const std::string& line : ModelLines(bytes)) {
    if (const std::size_t position = ModelPosition(line, text)) found.push_back({position, line});
  }
  return found;
}

}  // namespace vexa::test
