// Readable names for the cases of parameterised tests, made from what tells the
// cases apart: test names may hold only letters, digits and underscores.
#pragma once

#include <cmath>
#include <string>
#include <string_view>

namespace vexa::test {

// A number as a name part: 4 -> "4", 2.5 -> "2_5", -3 -> "Minus3".
inline std::string NamePart(double value) {
  std::string text = value < 0 ? "Minus" : "";
  const double magnitude = std::fabs(value);
  const auto whole = static_cast<long long>(magnitude);
  text += std::to_string(whole);
  if (magnitude != static_cast<double>(whole)) {
    std::string fraction = std::to_string(magnitude - static_cast<double>(whole)).substr(2);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    text += "_" + fraction;
  }
  return text;
}

// Text as a name part: letters and digits kept, runs of anything else one
// underscore, at most `length` characters.
inline std::string NamePart(std::string_view text, std::size_t length) {
  std::string name;
  for (const char c : text) {
    if (name.size() >= length) break;
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (keep) {
      name += c;
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name.empty() ? "Empty" : name;
}

}  // namespace vexa::test
