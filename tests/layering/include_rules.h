// Which #include lines each folder may have: the layers of the house as rules
// over the text of the sources.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::layering {

// One #include of a source file: the file (its path from the top of the
// repository), the line, and the header named, as written.
struct Include {
  std::string file;
  int line = 0;
  std::string header;
  bool angled = false;  // <header> rather than "header"
};

// Why `include` breaks the layering, or nullopt when it may stay.
std::optional<std::string> Violation(const Include& include);

// The #include lines of one file's text.
std::vector<Include> IncludesOf(const std::string& file, std::string_view text);

}  // namespace vexa::layering
