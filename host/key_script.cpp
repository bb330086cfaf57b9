// The key script parser. Printable characters carry the scan code and Shift state
// of their key on a US keyboard (UsKeyOfCharacter).
#include "host/key_script.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <optional>
#include <string>

#include "machine/keyboard.h"
#include "machine/services.h"

namespace vexa {
namespace {

// A character that is not on the table would give an empty stroke, with no key and no character,
// so callers pass only printable ones.
ScriptedStroke TypedCharacter(char character) {
  ScriptedStroke stroke;
  // Every printable ASCII character is on the table.
  if (const auto press = UsKeyOfCharacter(character)) {
    stroke.press = *press;
    stroke.character = static_cast<std::uint8_t>(character);
  }
  return stroke;
}

struct NamedKey {
  std::string_view name;
  int scanCode;
  bool extended;
  std::uint8_t keypadDigit;  // typed while Num Lock is on; 0 for none
};
// The size must equal the number of rows. A larger one would add rows with empty names, and "{}"
// in a script would match them.
constexpr std::array<NamedKey, 26> kNamedKeys{{
    {"Enter", scan::kEnter, false, 0},
    {"KpEnter", scan::kEnter, true, 0},
    {"Up", scan::kUp, true, 0},
    {"Down", scan::kDown, true, 0},
    {"Left", scan::kLeft, true, 0},
    {"Right", scan::kRight, true, 0},
    {"Kp8", scan::kUp, false, '8'},
    {"Kp2", scan::kDown, false, '2'},
    {"Backspace", scan::kBackspace, false, 0},
    {"Esc", scan::kEscape, false, 0},
    {"Tab", scan::kTab, false, 0},
    {"Home", scan::kHome, true, 0},
    {"End", scan::kEnd, true, 0},
    {"Del", scan::kDelete, true, 0},
    {"F1", 59, false, 0},
    {"F2", 60, false, 0},
    {"F3", 61, false, 0},
    {"F4", 62, false, 0},
    {"F5", 63, false, 0},
    {"F6", 64, false, 0},
    {"F7", 65, false, 0},
    {"F8", 66, false, 0},
    {"F9", 67, false, 0},
    {"F10", 68, false, 0},
    {"F11", 87, false, 0},
    {"F12", 88, false, 0},
}};
constexpr int kNumLockScanCode = 69;
constexpr int kCapsLockScanCode = 58;
constexpr int kScrollLockScanCode = 70;

// Compares without regard to case, so {ENTER} and {enter} are the same key. The casts matter
// because tolower is undefined for negative char values.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// Sets the lock's scan code and one toggle flag and leaves the character 0. Modifiers are not
// taken off here, so {Shift+NumLock} is no lock, and KeyStroke rejects it as well.
std::optional<ScriptedStroke> LockToggle(std::string_view name) {
  ScriptedStroke stroke;
  if (SameName(name, "NumLock")) {
    stroke.press.scanCode = kNumLockScanCode;
    stroke.togglesNumLock = true;
  } else if (SameName(name, "CapsLock")) {
    stroke.press.scanCode = kCapsLockScanCode;
    stroke.togglesCapsLock = true;
  } else if (SameName(name, "ScrollLock")) {
    stroke.press.scanCode = kScrollLockScanCode;
    stroke.togglesScrollLock = true;
  } else {
    return std::nullopt;
  }
  return stroke;
}

std::optional<ScriptedStroke> NamedStroke(std::string_view name) {
  for (const NamedKey& key : kNamedKeys) {
    if (SameName(name, key.name)) {
      ScriptedStroke stroke;
      stroke.press.scanCode = key.scanCode;
      stroke.press.extended = key.extended;
      stroke.character = key.keypadDigit;
      // Kp8 carries '8' but types it only under Num Lock. Keys without a digit, Enter included,
      // carry character 0 and are told by their scan code.
      stroke.characterNeedsNumLock = key.keypadDigit != 0;
      return stroke;
    }
  }
  return std::nullopt;
}

// "{Enter}", or "{Shift+Ctrl+X}": modifiers, then a named key or a letter.
std::optional<ScriptedStroke> KeyStroke(std::string_view name) {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  std::size_t plus;
  // Takes one modifier off the front each time: "Shift+Ctrl+X" becomes "Ctrl+X", then "X". Order
  // and repeats do not matter, but an empty or unknown modifier rejects the whole name, so
  // {Ctrl++} fails.
  while ((plus = name.find('+')) != std::string_view::npos) {
    const std::string_view modifier = name.substr(0, plus);
    if (SameName(modifier, "Shift")) {
      shift = true;
    } else if (SameName(modifier, "Ctrl")) {
      ctrl = true;
    } else if (SameName(modifier, "Alt")) {
      alt = true;
    } else {
      return std::nullopt;
    }
    name.remove_prefix(plus + 1);
  }
  std::optional<ScriptedStroke> stroke;
  const bool modified = shift || ctrl || alt;
  // A single letter counts only with a modifier. {x} goes to the named keys and is rejected, as is
  // {Ctrl+1}.
  if (modified && name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0]))) {
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    stroke = TypedCharacter(shift ? static_cast<char>(std::toupper(letter)) : letter);
    // {Shift+x} types 'X', while {Ctrl+X} keeps the key of 'x' and types nothing.
    if (ctrl || alt) stroke->character = 0;
  } else {
    stroke = NamedStroke(name);
    if (!stroke) return std::nullopt;
    // {Shift+Kp8} loses its digit, and with it the Num Lock condition, so only the key press is
    // left.
    if (modified) {
      stroke->character = 0;
      stroke->characterNeedsNumLock = false;
    }
  }
  stroke->press.shift = shift;
  stroke->press.ctrl = ctrl;
  stroke->press.alt = alt;
  return stroke;
}

bool Printable(char c) {
  return c >= 0x20 && c <= 0x7E;
}

// `index` counts from 0 and is shown from 1.
[[noreturn]] void RefuseToken(std::string_view token, std::size_t index) {
  std::string shown;
  for (const char c : token) {
    if (Printable(c)) {
      shown += c;
    } else {
      char escaped[8];
      // The cast keeps a negative char from widening to eight hex digits; the four characters of
      // "\x09" and the final zero fit in the buffer.
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(c));
      shown += escaped;
    }
  }
  Refuse("bad key script token \"" + shown + "\" at position " + std::to_string(index + 1));
}

}  // namespace

KeyScript ParseKeyScript(std::string_view script) {
  KeyScript parsed;
  // Group 0 exists even for an empty script, so back() below is valid. "ab{wait}{Enter}" gives two
  // groups, of two strokes and one.
  parsed.groups.emplace_back();
  std::size_t at = 0;
  while (at < script.size()) {
    const char c = script[at];
    // "{{" types the brace itself; a lone "}" is an ordinary character.
    if (c == '{' && at + 1 < script.size() && script[at + 1] == '{') {
      parsed.groups.back().push_back(TypedCharacter(c));
      at += 2;
      continue;
    }
    if (c != '{') {
      if (!Printable(c)) RefuseToken(script.substr(at, 1), at);
      parsed.groups.back().push_back(TypedCharacter(c));
      ++at;
      continue;
    }
    const std::size_t close = script.find('}', at);
    // Without a closing brace, the rest of the script is shown as the bad token.
    if (close == std::string_view::npos) RefuseToken(script.substr(at), at);
    const std::string_view name = script.substr(at + 1, close - at - 1);
    // "wait" and the locks are tried before KeyStroke, which knows neither and would reject them.
    if (SameName(name, "wait")) {
      parsed.groups.emplace_back();
    } else if (auto stroke = LockToggle(name)) {
      parsed.groups.back().push_back(*stroke);
    } else if (auto key = KeyStroke(name)) {
      parsed.groups.back().push_back(*key);
    } else {
      RefuseToken(script.substr(at, close - at + 1), at);
    }
    at = close + 1;
  }
  return parsed;
}

}  // namespace vexa
