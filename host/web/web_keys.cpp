// The DOM's physical key names as the PC keyboard's set-1 make codes, with the
// extended (E0) flag where the PC sent it.
#include "host/web/web_keys.h"

#include <cstddef>

#include "machine/cp437.h"

namespace vexa {
namespace {

struct PcKeyCode {
  std::string_view code;
  int scanCode;
  bool extended;
};

// The cursor block, keypad Enter and keypad / come with the E0 prefix. The other
// keypad keys never do, whatever Num Lock says: keypad 8 is plain 72 where the
// cursor block's Up is extended 72. Shift, Ctrl, Alt, the locks and the keys a
// PC keyboard did not have are left out, so they are never delivered.
constexpr PcKeyCode kPcKeyCodes[] = {
    // The main block, row by row.
    {"Escape", 1, false},
    {"Digit1", 2, false},
    {"Digit2", 3, false},
    {"Digit3", 4, false},
    {"Digit4", 5, false},
    {"Digit5", 6, false},
    {"Digit6", 7, false},
    {"Digit7", 8, false},
    {"Digit8", 9, false},
    {"Digit9", 10, false},
    {"Digit0", 11, false},
    {"Minus", 12, false},
    {"Equal", 13, false},
    {"Backspace", 14, false},
    {"Tab", 15, false},
    {"KeyQ", 16, false},
    {"KeyW", 17, false},
    {"KeyE", 18, false},
    {"KeyR", 19, false},
    {"KeyT", 20, false},
    {"KeyY", 21, false},
    {"KeyU", 22, false},
    {"KeyI", 23, false},
    {"KeyO", 24, false},
    {"KeyP", 25, false},
    {"BracketLeft", 26, false},
    {"BracketRight", 27, false},
    {"Enter", 28, false},
    {"KeyA", 30, false},
    {"KeyS", 31, false},
    {"KeyD", 32, false},
    {"KeyF", 33, false},
    {"KeyG", 34, false},
    {"KeyH", 35, false},
    {"KeyJ", 36, false},
    {"KeyK", 37, false},
    {"KeyL", 38, false},
    {"Semicolon", 39, false},
    {"Quote", 40, false},
    {"Backquote", 41, false},
    {"Backslash", 43, false},  // also the ISO keyboard's key beside Enter
    {"IntlBackslash", 86, false},
    {"KeyZ", 44, false},
    {"KeyX", 45, false},
    {"KeyC", 46, false},
    {"KeyV", 47, false},
    {"KeyB", 48, false},
    {"KeyN", 49, false},
    {"KeyM", 50, false},
    {"Comma", 51, false},
    {"Period", 52, false},
    {"Slash", 53, false},
    {"Space", 57, false},
    {"IntlRo", 0x73, false},
    {"KanaMode", 0x70, false},
    {"IntlYen", 0x7D, false},
    {"Convert", 0x79, false},
    {"NonConvert", 0x7B, false},
    // Function keys.
    {"F1", 59, false},
    {"F2", 60, false},
    {"F3", 61, false},
    {"F4", 62, false},
    {"F5", 63, false},
    {"F6", 64, false},
    {"F7", 65, false},
    {"F8", 66, false},
    {"F9", 67, false},
    {"F10", 68, false},
    {"F11", 87, false},
    {"F12", 88, false},
    // The keypad.
    {"NumpadMultiply", 55, false},
    {"Numpad7", 71, false},
    {"Numpad8", 72, false},
    {"Numpad9", 73, false},
    {"NumpadSubtract", 74, false},
    {"Numpad4", 75, false},
    {"Numpad5", 76, false},
    {"Numpad6", 77, false},
    {"NumpadAdd", 78, false},
    {"Numpad1", 79, false},
    {"Numpad2", 80, false},
    {"Numpad3", 81, false},
    {"Numpad0", 82, false},
    {"NumpadDecimal", 83, false},
    {"NumpadEnter", 28, true},
    {"NumpadDivide", 53, true},
    // The cursor block.
    {"Insert", 82, true},
    {"Delete", 83, true},
    {"Home", 71, true},
    {"End", 79, true},
    {"PageUp", 73, true},
    {"PageDown", 81, true},
    {"ArrowUp", 72, true},
    {"ArrowDown", 80, true},
    {"ArrowLeft", 75, true},
    {"ArrowRight", 77, true},
};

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
  for (const PcKeyCode& key : kPcKeyCodes) {
    if (key.code != down.code) continue;
    const bool numLock =
        FollowsNumLock(down.code) ? SingleCharacter(down.key).has_value() : down.numLock;
    return KeyPress{
        .scanCode = key.scanCode,
        .extended = key.extended,
        .shift = down.shift,
        .ctrl = down.ctrl,
        .alt = down.alt,
        .numLock = numLock,
        .capsLock = down.capsLock,
        .scrollLock = down.scrollLock,
    };
  }
  return std::nullopt;
}

std::optional<std::uint8_t> CharacterFromDom(const DomKeyDown& down) {
  if ((down.ctrl || down.alt || down.meta) && !down.altGraph) return std::nullopt;
  const auto character = SingleCharacter(down.key);
  if (!character || *character < 0x20 || *character == 0x7F) return std::nullopt;
  return Cp437FromUnicode(*character);
}

}  // namespace vexa
