// The page's keys: the DOM's physical key names looked up in the PC keys
// (host/pc_keys.h), with Num Lock as the keypad tells it, and the typed characters.
#include "host/web/web_keys.h"

#include <cstddef>

#include "host/pc_keys.h"
#include "machine/cp437.h"

namespace vexa {
namespace {

// The keypad keys whose meaning Num Lock switches: digits, or the cursor keys.
bool FollowsNumLock(std::string_view code) {
  return code == "NumpadDecimal" ||
         (code.size() == 7 && code.starts_with("Numpad") && code[6] >= '0' && code[6] <= '9');
}

// The one Unicode character `text` holds, if it holds exactly one (UTF-8).
std::optional<char32_t> SingleCharacter(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(text[0]);
  const std::size_t length = lead < 0x80           ? 1
                             : (lead >> 5) == 0x06 ? 2
                             : (lead >> 4) == 0x0E ? 3
                             : (lead >> 3) == 0x1E ? 4
                                                   : 0;
  if (length == 0 || length != text.size()) return std::nullopt;
  char32_t codePoint = length == 1 ? lead : lead & (0x7Fu >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto follower = static_cast<unsigned char>(text[k]);
    if ((follower >> 6) != 0x02) return std::nullopt;
    codePoint = (codePoint << 6) | (follower & 0x3Fu);
  }
  return codePoint;
}

}  // namespace

std::optional<KeyPress> PcKeyFromDom(const DomKeyDown& down) {
  const auto key = PcKeyForDomCode(down.code);
  if (!key) return std::nullopt;
  const bool numLock =
      FollowsNumLock(down.code) ? SingleCharacter(down.key).has_value() : down.numLock;
  return KeyPress{
      .scanCode = key->scanCode,
      .extended = key->extended,
      .shift = down.shift,
      .ctrl = down.ctrl,
      .alt = down.alt,
      .numLock = numLock,
      .capsLock = down.capsLock,
      .scrollLock = down.scrollLock,
  };
}

std::optional<std::uint8_t> CharacterFromDom(const DomKeyDown& down) {
  if ((down.ctrl || down.alt || down.meta) && !down.altGraph) return std::nullopt;
  const auto character = SingleCharacter(down.key);
  if (!character || *character < 0x20 || *character == 0x7F) return std::nullopt;
  return Cp437FromUnicode(*character);
}

}  // namespace vexa
