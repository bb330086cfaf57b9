/*
 * Compares each listed name with the wanted one byte by byte, folding only a to z, so accented
 * letters must match exactly.
 */
#include "machine/file_names.h"

#include <algorithm>

namespace vexa {
namespace {

char ToUpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters of b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ToUpperAscii(x) == ToUpperAscii(y);
         });
}

}  // namespace

std::vector<std::string> NamesMatchingIgnoringCase(const std::vector<std::string>& names,
                                                   std::string_view name) {
  std::vector<std::string> matches;
  for (const std::string& entry : names) {
    if (SameNameIgnoringCase(entry, name)) matches.push_back(entry);
  }
  // Sorted, so the result does not depend on the order of the entries.
  std::sort(matches.begin(), matches.end());
  return matches;
}

}  // namespace vexa
