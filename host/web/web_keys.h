// The page's keyboard: what a browser reports of a key going down (its
// KeyboardEvent) turned into what the PC keyboard reported. Plain C++, so the
// desktop's tests check it rule by rule; the web host feeds it the DOM events.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "host/host.h"

namespace vexa {

// A keydown event as the page saw it.
struct DomKeyDown {
  std::string_view code;  // KeyboardEvent.code: the physical key ("KeyA", "Numpad8")
  std::string_view key;   // KeyboardEvent.key: what it types ("a", "8", "ArrowUp")
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool meta = false;
  bool altGraph = false;
  bool numLock = false;  // getModifierState: as far as the browser can tell
  bool capsLock = false;
  bool scrollLock = false;
};

// The PC key (set-1 make code, extended flag, shift and lock state) for a DOM key
// going down. None for keys that never reached a PC's key buffer: Shift, Ctrl,
// Alt, the locks, and keys a PC keyboard did not have.
//
// The keypad's digit keys say which Num Lock state the system applied by what
// they type ("8" or "ArrowUp"), even where the browser cannot report the lock
// itself (as for keys a test sends): for them, that decides.
std::optional<KeyPress> PcKeyFromDom(const DomKeyDown& down);

// The code page 437 character the key types, if it types one: KeyboardEvent.key
// when it is a single character that the code page has. With Ctrl, Alt or the
// system key held a key is a command and types nothing, as in key scripts,
// unless AltGr makes the character.
std::optional<std::uint8_t> CharacterFromDom(const DomKeyDown& down);

}  // namespace vexa
