// The window's typed text: SDL's UTF-8 turned into code page 437 characters, the
// characters code page 437 lacks dropped, and a byte that starts no well-formed
// UTF-8 sequence dropped on its own, so it never swallows the characters after it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "host/window/window_keys.h"

namespace vexa::test {
namespace {

std::string Typed(std::string_view utf8) {
  std::string typed;
  for (const std::uint8_t character : TextInputCharacters(utf8)) {
    typed += static_cast<char>(character);
  }
  return typed;
}

TEST(TextInputTest, TypesWhatCodePage437HasAndDropsTheRest) {
  const struct {
    const char* what;
    std::string utf8;
    std::string typed;
  } cases[] = {
      {"ASCII", "Ab1 ,", "Ab1 ,"},
      {"accented letters and symbols", "\xC3\xBC\xC3\xA9\xC2\xBD", "\x81\x82\xAB"},
      {"box drawing", "\xE2\x94\x80\xE2\x96\x88", "\xC4\xDB"},
      {"not in code page 437",
       "a\xE2\x82\xAC"
       "b\xF0\x9F\x98\x80"
       "c",
       "abc"},
      {"a lead byte before an ASCII byte", "\xD5[[", "[["},
      {"a cut-off sequence", "x\xE2\x94", "x"},
      {"an overlong slash", "\xC0\xAF/", "/"},
      {"an overlong three-byte form", "\xE0\x81\xBF!", "!"},
      {"a surrogate", "\xED\xA0\x80z", "z"},
      {"above U+10FFFF", "\xF4\x90\x80\x80q", "q"},
      {"a continuation byte alone", "\x80\xBFok", "ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Typed(c.utf8), c.typed);
  }
}

}  // namespace
}  // namespace vexa::test
