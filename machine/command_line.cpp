// The command tail as a program sees it.
#include <string>

#include "machine/machine.h"
#include "machine/services.h"

namespace vexa {

// Skips leading spaces, then copies in upper case up to the first carriage return or NUL, so "  a
// b\r" gives "A B"; a tail of nothing but spaces gives an empty string.
std::string CommandLine() {
  const std::string& raw = TheMachine().commandLine;
  std::string tail;
  std::size_t at = raw.find_first_not_of(' ');
  for (; at != std::string::npos && at < raw.size(); ++at) {
    const char character = raw[at];
    if (character == '\r' || character == '\0') break;
    tail.push_back(character >= 'a' && character <= 'z' ? static_cast<char>(character - 'a' + 'A')
                                                        : character);
  }
  return tail;
}

}  // namespace vexa
