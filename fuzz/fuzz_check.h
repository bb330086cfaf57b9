// What a fuzz target does when the code and its model disagree: says how, on
// standard error, and aborts, so libFuzzer keeps the input that shows it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vexa::fuzz {

[[noreturn]] inline void Disagree(const std::string& what) {
  std::fprintf(stderr, "the code and its model disagree: %s\n", what.c_str());
  std::abort();
}

// Printable bytes as they are, the others as \xNN.
inline std::string Shown(const std::string& bytes) {
  std::string shown;
  for (const unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F) {
      shown += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      shown += escaped;
    }
  }
  return shown;
}

}  // namespace vexa::fuzz
