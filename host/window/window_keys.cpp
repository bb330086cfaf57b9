// SDL's keyboard reports as the PC keyboard made them: set-1 make codes with the
// extended (E0) flag, shift and lock state from the event's modifiers, and typed
// text as code page 437 characters.
#include "host/window/window_keys.h"

#include <cstddef>
#include <optional>
#include <utility>

#include "host/window/sdl.h"
#include "machine/cp437.h"

namespace vexa {
namespace {

struct PcKeyCode {
  SDL_Scancode sdl;
  int scanCode;
  bool extended;
};

// The cursor block, keypad Enter and keypad / come with the E0 prefix. The other
// keypad keys never do, whatever Num Lock says: keypad 8 is plain 72 where the
// cursor block's Up is extended 72. Shift, Ctrl, Alt, the locks and the keys a
// PC keyboard did not have are left out, so they are never delivered.
constexpr PcKeyCode kPcKeyCodes[] = {
    // The main block, row by row.
    {SDL_SCANCODE_ESCAPE, 1, false},
    {SDL_SCANCODE_1, 2, false},
    {SDL_SCANCODE_2, 3, false},
    {SDL_SCANCODE_3, 4, false},
    {SDL_SCANCODE_4, 5, false},
    {SDL_SCANCODE_5, 6, false},
    {SDL_SCANCODE_6, 7, false},
    {SDL_SCANCODE_7, 8, false},
    {SDL_SCANCODE_8, 9, false},
    {SDL_SCANCODE_9, 10, false},
    {SDL_SCANCODE_0, 11, false},
    {SDL_SCANCODE_MINUS, 12, false},
    {SDL_SCANCODE_EQUALS, 13, false},
    {SDL_SCANCODE_BACKSPACE, 14, false},
    {SDL_SCANCODE_TAB, 15, false},
    {SDL_SCANCODE_Q, 16, false},
    {SDL_SCANCODE_W, 17, false},
    {SDL_SCANCODE_E, 18, false},
    {SDL_SCANCODE_R, 19, false},
    {SDL_SCANCODE_T, 20, false},
    {SDL_SCANCODE_Y, 21, false},
    {SDL_SCANCODE_U, 22, false},
    {SDL_SCANCODE_I, 23, false},
    {SDL_SCANCODE_O, 24, false},
    {SDL_SCANCODE_P, 25, false},
    {SDL_SCANCODE_LEFTBRACKET, 26, false},
    {SDL_SCANCODE_RIGHTBRACKET, 27, false},
    {SDL_SCANCODE_RETURN, 28, false},
    {SDL_SCANCODE_A, 30, false},
    {SDL_SCANCODE_S, 31, false},
    {SDL_SCANCODE_D, 32, false},
    {SDL_SCANCODE_F, 33, false},
    {SDL_SCANCODE_G, 34, false},
    {SDL_SCANCODE_H, 35, false},
    {SDL_SCANCODE_J, 36, false},
    {SDL_SCANCODE_K, 37, false},
    {SDL_SCANCODE_L, 38, false},
    {SDL_SCANCODE_SEMICOLON, 39, false},
    {SDL_SCANCODE_APOSTROPHE, 40, false},
    {SDL_SCANCODE_GRAVE, 41, false},
    {SDL_SCANCODE_BACKSLASH, 43, false},
    {SDL_SCANCODE_NONUSHASH, 43, false},  // the same key on ISO keyboards
    {SDL_SCANCODE_NONUSBACKSLASH, 86, false},
    {SDL_SCANCODE_Z, 44, false},
    {SDL_SCANCODE_X, 45, false},
    {SDL_SCANCODE_C, 46, false},
    {SDL_SCANCODE_V, 47, false},
    {SDL_SCANCODE_B, 48, false},
    {SDL_SCANCODE_N, 49, false},
    {SDL_SCANCODE_M, 50, false},
    {SDL_SCANCODE_COMMA, 51, false},
    {SDL_SCANCODE_PERIOD, 52, false},
    {SDL_SCANCODE_SLASH, 53, false},
    {SDL_SCANCODE_SPACE, 57, false},
    {SDL_SCANCODE_INTERNATIONAL1, 0x73, false},
    {SDL_SCANCODE_INTERNATIONAL2, 0x70, false},
    {SDL_SCANCODE_INTERNATIONAL3, 0x7D, false},
    {SDL_SCANCODE_INTERNATIONAL4, 0x79, false},
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B, false},
    // Function keys.
    {SDL_SCANCODE_F1, 59, false},
    {SDL_SCANCODE_F2, 60, false},
    {SDL_SCANCODE_F3, 61, false},
    {SDL_SCANCODE_F4, 62, false},
    {SDL_SCANCODE_F5, 63, false},
    {SDL_SCANCODE_F6, 64, false},
    {SDL_SCANCODE_F7, 65, false},
    {SDL_SCANCODE_F8, 66, false},
    {SDL_SCANCODE_F9, 67, false},
    {SDL_SCANCODE_F10, 68, false},
    {SDL_SCANCODE_F11, 87, false},
    {SDL_SCANCODE_F12, 88, false},
    // The keypad.
    {SDL_SCANCODE_KP_MULTIPLY, 55, false},
    {SDL_SCANCODE_KP_7, 71, false},
    {SDL_SCANCODE_KP_8, 72, false},
    {SDL_SCANCODE_KP_9, 73, false},
    {SDL_SCANCODE_KP_MINUS, 74, false},
    {SDL_SCANCODE_KP_4, 75, false},
    {SDL_SCANCODE_KP_5, 76, false},
    {SDL_SCANCODE_KP_6, 77, false},
    {SDL_SCANCODE_KP_PLUS, 78, false},
    {SDL_SCANCODE_KP_1, 79, false},
    {SDL_SCANCODE_KP_2, 80, false},
    {SDL_SCANCODE_KP_3, 81, false},
    {SDL_SCANCODE_KP_0, 82, false},
    {SDL_SCANCODE_KP_PERIOD, 83, false},
    {SDL_SCANCODE_KP_ENTER, 28, true},
    {SDL_SCANCODE_KP_DIVIDE, 53, true},
    // The cursor block.
    {SDL_SCANCODE_INSERT, 82, true},
    {SDL_SCANCODE_DELETE, 83, true},
    {SDL_SCANCODE_HOME, 71, true},
    {SDL_SCANCODE_END, 79, true},
    {SDL_SCANCODE_PAGEUP, 73, true},
    {SDL_SCANCODE_PAGEDOWN, 81, true},
    {SDL_SCANCODE_UP, 72, true},
    {SDL_SCANCODE_DOWN, 80, true},
    {SDL_SCANCODE_LEFT, 75, true},
    {SDL_SCANCODE_RIGHT, 77, true},
};

}  // namespace

std::optional<KeyPress> PcKeyFromSdl(int sdlScancode, int sdlModifiers) {
  for (const PcKeyCode& key : kPcKeyCodes) {
    if (key.sdl != sdlScancode) continue;
    return KeyPress{
        .scanCode = key.scanCode,
        .extended = key.extended,
        .shift = (sdlModifiers & KMOD_SHIFT) != 0,
        .ctrl = (sdlModifiers & KMOD_CTRL) != 0,
        .alt = (sdlModifiers & KMOD_ALT) != 0,
        .numLock = (sdlModifiers & KMOD_NUM) != 0,
        .capsLock = (sdlModifiers & KMOD_CAPS) != 0,
        .scrollLock = (sdlModifiers & KMOD_SCROLL) != 0,
    };
  }
  return std::nullopt;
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

bool DeliverTextInput(std::string_view utf8) {
  bool delivered = false;
  for (std::size_t at = 0; at < utf8.size();) {
    const auto sequence = Utf8Sequence(utf8, at);
    if (!sequence) {
      ++at;  // no whole, well-formed sequence starts here: this byte is dropped
      continue;
    }
    at += sequence->second;
    if (const auto character = Cp437FromUnicode(sequence->first)) {
      DeliverCharacter(*character);
      delivered = true;
    }
  }
  return delivered;
}

}  // namespace vexa
