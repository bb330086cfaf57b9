// The key script of headless runs (VEXA_KEYS): printable characters type
// themselves ("{{" types "{"), named keys stand in braces ({Enter}, {Up}, {F1},
// {Shift+Enter}, {Ctrl+X}, {NumLock}...), and {wait} splits the script into groups.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace vexa {

// One scripted stroke: a key going down, optionally typing a character, or a
// lock being toggled (which types nothing).
struct ScriptedStroke {
  KeyPress press;              // scan code and shift state; lock fields are filled when pressed
  std::uint8_t character = 0;  // code page 437 character typed, 0 for none
  bool characterNeedsNumLock = false;  // a keypad digit: typed only while Num Lock is on
  bool togglesNumLock = false;
  bool togglesCapsLock = false;
  bool togglesScrollLock = false;
};

struct KeyScript {
  std::vector<std::vector<ScriptedStroke>> groups;  // group 0 is typed ahead at start
};

// Parses a script; throws Refusal naming the bad token and its 1-based position.
KeyScript ParseKeyScript(std::string_view script);

}  // namespace vexa
