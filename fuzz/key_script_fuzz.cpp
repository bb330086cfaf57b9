// The key-script parser against the grammar of key scripts, written out here on
// its own (the model):
//
//   script   = { token }
//   token    = "{{"                       types "{"
//            | "{" name "}"
//            | a printable ASCII byte     types itself (a lone "}" too)
//   name     = "wait"                     ends the group
//            | lock                       toggles it, types nothing
//            | { modifier "+" } key       a named key
//            | modifier "+" { modifier "+" } letter
//   lock     = NumLock | CapsLock | ScrollLock
//   modifier = Shift | Ctrl | Alt
//   key      = Enter | KpEnter | Up | Down | Left | Right | Kp8 | Kp2 | Backspace
//            | Esc | Tab | Home | End | Del | F1 ... F12
//
// Names in any letter case. The first token that is none of these is refused,
// named with its 1-based position: a byte that is not printable, a "{" with no "}"
// after it (the token runs to the end), or "{" name "}" with a name not above.
// A stroke of a key types nothing, except Kp8 and Kp2 unmodified (their digit,
// with Num Lock on); a letter typed with Ctrl or Alt types nothing, with Shift alone
// its capital. Shift is down for the capitals and the shifted symbols of a US
// keyboard, and for a Shift modifier.
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "host/key_script.h"
#include "machine/failure.h"

namespace {

using vexa::fuzz::Disagree;
using vexa::fuzz::Shown;

struct ModelStroke {
  std::uint8_t character = 0;
  bool needsNumLock = false;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  int scanCode = -1;  // -1: not checked (the key of a typed character)
  bool extended = false;
  int toggles = 0;  // 1 Num Lock, 2 Caps Lock, 3 Scroll Lock
};

struct ModelResult {
  std::vector<std::vector<ModelStroke>> groups{{}};
  std::optional<std::string> refusal;
};

bool Same(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

struct Key {
  const char* name;
  int scanCode;
  bool extended;
  char digit;
};
constexpr Key kKeys[] = {
    {"Enter", 28, false, 0}, {"KpEnter", 28, true, 0}, {"Up", 72, true, 0},
    {"Down", 80, true, 0},   {"Left", 75, true, 0},    {"Right", 77, true, 0},
    {"Kp8", 72, false, '8'}, {"Kp2", 80, false, '2'},  {"Backspace", 14, false, 0},
    {"Esc", 1, false, 0},    {"Tab", 15, false, 0},    {"Home", 71, true, 0},
    {"End", 79, true, 0},    {"Del", 83, true, 0},     {"F1", 59, false, 0},
    {"F2", 60, false, 0},    {"F3", 61, false, 0},     {"F4", 62, false, 0},
    {"F5", 63, false, 0},    {"F6", 64, false, 0},     {"F7", 65, false, 0},
    {"F8", 66, false, 0},    {"F9", 67, false, 0},     {"F10", 68, false, 0},
    {"F11", 87, false, 0},   {"F12", 88, false, 0},
};

bool ShiftedOnAUsKeyboard(char c) {
  return std::isupper(static_cast<unsigned char>(c)) ||
         std::string_view("~!@#$%^&*()_+{}|:\"<>?").find(c) != std::string_view::npos;
}

// The stroke a name in braces stands for, or none.
std::optional<ModelStroke> NameStroke(std::string_view name) {
  const char* locks[] = {"NumLock", "CapsLock", "ScrollLock"};
  for (int i = 0; i < 3; ++i) {
    if (Same(name, locks[i])) return ModelStroke{.toggles = i + 1};
  }
  ModelStroke stroke;
  bool modified = false;
  for (std::size_t plus; (plus = name.find('+')) != std::string_view::npos;) {
    const std::string_view modifier = name.substr(0, plus);
    if (Same(modifier, "Shift")) {
      stroke.shift = true;
    } else if (Same(modifier, "Ctrl")) {
      stroke.ctrl = true;
    } else if (Same(modifier, "Alt")) {
      stroke.alt = true;
    } else {
      return std::nullopt;
    }
    modified = true;
    name.remove_prefix(plus + 1);
  }
  if (modified && name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0]))) {
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    if (!stroke.ctrl && !stroke.alt) {
      stroke.character = static_cast<std::uint8_t>(stroke.shift ? std::toupper(letter) : letter);
    }
    return stroke;
  }
  for (const Key& key : kKeys) {
    if (!Same(name, key.name)) continue;
    stroke.scanCode = key.scanCode;
    stroke.extended = key.extended;
    if (!modified && key.digit != 0) {
      stroke.character = static_cast<std::uint8_t>(key.digit);
      stroke.needsNumLock = true;
    }
    return stroke;
  }
  return std::nullopt;
}

std::string Refusal(std::string_view token, std::size_t at) {
  return "bad key script token \"" + Shown(std::string(token)) + "\" at position " +
         std::to_string(at + 1);
}

ModelResult Model(std::string_view script) {
  ModelResult result;
  for (std::size_t at = 0; at < script.size();) {
    const char c = script[at];
    if (c == '{' && at + 1 < script.size() && script[at + 1] == '{') {
      result.groups.back().push_back({.character = '{', .shift = true});
      at += 2;
    } else if (c == '{') {
      const std::size_t close = script.find('}', at);
      if (close == std::string_view::npos) {
        result.refusal = Refusal(script.substr(at), at);
        return result;
      }
      const std::string_view name = script.substr(at + 1, close - at - 1);
      if (Same(name, "wait")) {
        result.groups.emplace_back();
      } else if (const auto stroke = NameStroke(name)) {
        result.groups.back().push_back(*stroke);
      } else {
        result.refusal = Refusal(script.substr(at, close - at + 1), at);
        return result;
      }
      at = close + 1;
    } else if (c >= 0x20 && c <= 0x7E) {
      result.groups.back().push_back(
          {.character = static_cast<std::uint8_t>(c), .shift = ShiftedOnAUsKeyboard(c)});
      ++at;
    } else {
      result.refusal = Refusal(script.substr(at, 1), at);
      return result;
    }
  }
  return result;
}

void Compare(const ModelStroke& want, const vexa::ScriptedStroke& got, const std::string& where) {
  const int toggles = got.togglesNumLock      ? 1
                      : got.togglesCapsLock   ? 2
                      : got.togglesScrollLock ? 3
                                              : 0;
  if (toggles != want.toggles) Disagree(where + ": lock toggle");
  if (toggles != 0) return;
  if (got.character != want.character) {
    Disagree(where + ": types " + std::to_string(got.character) + ", not " +
             std::to_string(want.character));
  }
  if (got.characterNeedsNumLock != want.needsNumLock) Disagree(where + ": Num Lock for its digit");
  if (got.press.shift != want.shift || got.press.ctrl != want.ctrl || got.press.alt != want.alt) {
    Disagree(where + ": modifiers");
  }
  if (want.scanCode >= 0 &&
      (got.press.scanCode != want.scanCode || got.press.extended != want.extended)) {
    Disagree(where + ": scan code " + std::to_string(got.press.scanCode));
  }
  if (got.press.scanCode <= 0 || got.press.scanCode > 127) Disagree(where + ": no key");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string script(reinterpret_cast<const char*>(data), size);
  const ModelResult want = Model(script);
  vexa::KeyScript got;
  std::optional<std::string> refusal;
  try {
    got = vexa::ParseKeyScript(script);
  } catch (const vexa::Refusal& refused) {
    refusal = refused.what();
  }
  if (refusal != want.refusal) {
    Disagree("script \"" + Shown(script) + "\": refused with \"" + refusal.value_or("nothing") +
             "\", the grammar says \"" + want.refusal.value_or("nothing") + "\"");
  }
  if (refusal) return 0;
  if (got.groups.size() != want.groups.size()) {
    Disagree("script \"" + Shown(script) + "\": " + std::to_string(got.groups.size()) +
             " groups, not " + std::to_string(want.groups.size()));
  }
  for (std::size_t g = 0; g < want.groups.size(); ++g) {
    const std::string where = "script \"" + Shown(script) + "\", group " + std::to_string(g);
    if (got.groups[g].size() != want.groups[g].size()) Disagree(where + ": number of strokes");
    for (std::size_t s = 0; s < want.groups[g].size(); ++s) {
      Compare(want.groups[g][s], got.groups[g][s], where + ", stroke " + std::to_string(s));
    }
  }
  return 0;
}
