// The input file's line rules and the first occurrence, byte by byte as they are
// stated: a model that the reader's tests and its fuzz target hold it against.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::test {

// The lines of a file: it ends at a Ctrl-Z, NULs are dropped, a carriage return
// ends a line unless the line's byte before it is a line feed, a line feed right
// after a line's end is skipped, and a last line without an end still counts.
std::vector<std::string> ModelLines(std::string_view bytes);

// The 1-based position of the first occurrence of `text` in `line`, 0 for none;
// an empty line holds nothing, the empty text is at 1 of any other line.
std::size_t ModelPosition(std::string_view line, std::string_view text);

struct FoundLine {
  std::size_t position;
  std::string line;
  friend bool operator==(const FoundLine&, const FoundLine&) = default;
};

// For a failure: the position, and the line with its control bytes escaped
// (at most its first 60 bytes).
void PrintTo(const FoundLine& found, std::ostream* out);

// The lines that hold `text`, with their first occurrences.
std::vector<FoundLine> ModelFound(std::string_view bytes, std::string_view text);

}  // namespace vexa::test
