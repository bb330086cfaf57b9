// SDL's keyboard reports as the PC keyboard made them: set-1 make codes with the
// extended (E0) flag, shift and lock state from the event's modifiers, and typed
// text as code page 437 characters.
#include "host/window/window_keys.h"

#include <cstddef>
#include <optional>
#include <utility>

#include "host/pc_keys.h"
#include "host/window/sdl.h"
#include "machine/cp437.h"

namespace vexa {

// SDL's scancodes are the USB usages.
std::optional<KeyPress> PcKeyFromSdl(int sdlScancode, int sdlModifiers) {
  const auto key = PcKeyForUsbUsage(sdlScancode);
  if (!key) return std::nullopt;
  return KeyPress{
      .scanCode = key->scanCode,
      .extended = key->extended,
      .shift = (sdlModifiers & KMOD_SHIFT) != 0,
      .ctrl = (sdlModifiers & KMOD_CTRL) != 0,
      .alt = (sdlModifiers & KMOD_ALT) != 0,
      .numLock = (sdlModifiers & KMOD_NUM) != 0,
      .capsLock = (sdlModifiers & KMOD_CAPS) != 0,
      .scrollLock = (sdlModifiers & KMOD_SCROLL) != 0,
  };
}

namespace {

// The code point of the well-formed UTF-8 sequence at `at` and its length, or none:
// no overlong forms, no surrogates, nothing above U+10FFFF, and every byte after
// the first of the form 10xxxxxx.
std::optional<std::pair<char32_t, std::size_t>> Utf8Sequence(std::string_view text,
                                                             std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return std::pair<char32_t, std::size_t>{lead, 1};
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  if (lead < 0xC2 || lead > 0xF4 || at + length > text.size()) return std::nullopt;
  auto codePoint = static_cast<char32_t>(lead & (0x7F >> length));
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return std::nullopt;
    codePoint = (codePoint << 6) | (byte(k) & 0x3Fu);
  }
  constexpr char32_t kLowest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (codePoint < kLowest[length] || codePoint > 0x10FFFF ||
      (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
    return std::nullopt;
  }
  return std::pair<char32_t, std::size_t>{codePoint, length};
}

}  // namespace

std::vector<std::uint8_t> TextInputCharacters(std::string_view utf8) {
  std::vector<std::uint8_t> characters;
  for (std::size_t at = 0; at < utf8.size();) {
    const auto sequence = Utf8Sequence(utf8, at);
    if (!sequence) {
      ++at;  // no whole, well-formed sequence starts here: this byte is dropped
      continue;
    }
    at += sequence->second;
    if (const auto character = Cp437FromUnicode(sequence->first)) characters.push_back(*character);
  }
  return characters;
}

}  // namespace vexa
