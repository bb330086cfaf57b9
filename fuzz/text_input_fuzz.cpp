// The window's text input (SDL's UTF-8, TextInputCharacters) against a model written
// out here on its own: the text is read as UTF-8, where a byte that does not start
// a well-formed sequence (RFC 3629: no overlong forms, no surrogates, nothing above
// U+10FFFF, every continuation byte 10xxxxxx) is dropped on its own and reading
// goes on at the next byte; every code point that a character of code page 437
// shows (machine/cp437.h; character 0 aside, whose blank is the space's) is typed
// as that character, in order; the others are dropped.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "host/window/window_keys.h"
#include "machine/cp437.h"

namespace {

using vexa::fuzz::Disagree;
using vexa::fuzz::Shown;

// The well-formed sequence at `at` and its code point, or none.
std::optional<std::pair<char32_t, std::size_t>> Sequence(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return std::pair<char32_t, std::size_t>{lead, 1};
  std::size_t length = 0;
  char32_t lowest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    lowest = 0x10000;
  } else {
    return std::nullopt;
  }
  if (at + length > text.size()) return std::nullopt;
  char32_t codePoint = lead & (0xFF >> (length + 1));
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
    codePoint = codePoint << 6 | (byte(i) & 0x3F);
  }
  if (codePoint < lowest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
    return std::nullopt;
  }
  return std::pair<char32_t, std::size_t>{codePoint, length};
}

std::optional<std::uint8_t> ModelCharacter(char32_t codePoint) {
  for (int character = 1; character < 256; ++character) {
    if (vexa::UnicodeFromCp437(static_cast<std::uint8_t>(character)) == codePoint) {
      return static_cast<std::uint8_t>(character);
    }
  }
  return std::nullopt;
}

std::vector<std::uint8_t> Model(std::string_view text) {
  std::vector<std::uint8_t> typed;
  for (std::size_t at = 0; at < text.size();) {
    const auto sequence = Sequence(text, at);
    if (!sequence) {
      ++at;
      continue;
    }
    if (const auto character = ModelCharacter(sequence->first)) typed.push_back(*character);
    at += sequence->second;
  }
  return typed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::uint8_t> want = Model(text);
  const std::vector<std::uint8_t> typed = vexa::TextInputCharacters(text);
  if (typed != want) {
    std::string got;
    for (const auto c : typed) got += static_cast<char>(c);
    std::string expected;
    for (const auto c : want) expected += static_cast<char>(c);
    Disagree("text \"" + Shown(text) + "\" typed \"" + Shown(got) + "\", not \"" + Shown(expected) +
             "\"");
  }
  return 0;
}
