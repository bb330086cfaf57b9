// The page's keyboard: DOM key events as the PC keys and characters the window
// host delivers for the same physical keys.
#include "host/web/web_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "machine/services.h"

namespace vexa::test {
namespace {

struct DomCase {
  const char* name;
  DomKeyDown down;
  std::optional<KeyPress> press;
  std::optional<std::uint8_t> character;
};

KeyPress Pc(int scanCode, bool extended = false) {
  return KeyPress{.scanCode = scanCode, .extended = extended};
}

KeyPress With(KeyPress press, void (*change)(KeyPress&)) {
  change(press);
  return press;
}

DomKeyDown Dom(const char* code, const char* key) {
  return DomKeyDown{.code = code, .key = key};
}

DomKeyDown DomWith(DomKeyDown down, void (*change)(DomKeyDown&)) {
  change(down);
  return down;
}

TEST(WebKeys, DomKeysAreThePcKeysAndCharactersOfTheWindow) {
  const auto shift = [](DomKeyDown& d) { d.shift = true; };
  const auto ctrl = [](DomKeyDown& d) { d.ctrl = true; };
  const auto alt = [](DomKeyDown& d) { d.alt = true; };
  const auto altGraph = [](DomKeyDown& d) {
    d.ctrl = true;
    d.alt = true;
    d.altGraph = true;
  };
  const auto numLockReported = [](DomKeyDown& d) { d.numLock = true; };
  const auto capsLock = [](DomKeyDown& d) { d.capsLock = true; };
  const DomCase cases[] = {
      // The cursor block is extended; the keypad keys that share its codes are not.
      {"Up", Dom("ArrowUp", "ArrowUp"), Pc(scan::kUp, true), std::nullopt},
      {"Down", Dom("ArrowDown", "ArrowDown"), Pc(scan::kDown, true), std::nullopt},
      {"Home", Dom("Home", "Home"), Pc(scan::kHome, true), std::nullopt},
      {"Delete", Dom("Delete", "Delete"), Pc(scan::kDelete, true), std::nullopt},
      // Keypad 8 and 2: Num Lock as what they type says, whatever the browser reports.
      {"keypad 8, Num Lock off", Dom("Numpad8", "ArrowUp"), Pc(scan::kUp), std::nullopt},
      {"keypad 2, Num Lock off, reported on", DomWith(Dom("Numpad2", "ArrowDown"), numLockReported),
       Pc(scan::kDown), std::nullopt},
      {"keypad 8, Num Lock on", Dom("Numpad8", "8"),
       With(Pc(scan::kUp), [](KeyPress& p) { p.numLock = true; }), '8'},
      {"keypad 2, Num Lock on", Dom("Numpad2", "2"),
       With(Pc(scan::kDown), [](KeyPress& p) { p.numLock = true; }), '2'},
      {"keypad point, Num Lock off", Dom("NumpadDecimal", "Delete"), Pc(scan::kDelete),
       std::nullopt},
      // Enter of the main block, keypad Enter (extended), Shift+Enter.
      {"Enter", Dom("Enter", "Enter"), Pc(scan::kEnter), std::nullopt},
      {"keypad Enter", Dom("NumpadEnter", "Enter"), Pc(scan::kEnter, true), std::nullopt},
      {"Shift+Enter", DomWith(Dom("Enter", "Enter"), shift),
       With(Pc(scan::kEnter), [](KeyPress& p) { p.shift = true; }), std::nullopt},
      {"keypad /", Dom("NumpadDivide", "/"), Pc(53, true), '/'},
      // Other keys keep the lock the browser reports.
      {"Escape with Num Lock reported", DomWith(Dom("Escape", "Escape"), numLockReported),
       With(Pc(scan::kEscape), [](KeyPress& p) { p.numLock = true; }), std::nullopt},
      // Typing: the character of KeyboardEvent.key, in code page 437.
      {"a", Dom("KeyA", "a"), Pc(30), 'a'},
      {"Shift+a", DomWith(Dom("KeyA", "A"), shift),
       With(Pc(30), [](KeyPress& p) { p.shift = true; }), 'A'},
      {"a with Caps Lock", DomWith(Dom("KeyA", "A"), capsLock),
       With(Pc(30), [](KeyPress& p) { p.capsLock = true; }), 'A'},
      {"space", Dom("Space", " "), Pc(57), ' '},
      {"a German keyboard's Z key", Dom("KeyY", "z"), Pc(21), 'z'},
      {"e acute", Dom("Digit2", "\xC3\xA9"), Pc(3), 130},
      {"a character code page 437 lacks", Dom("KeyE", "\xE2\x82\xAC"), Pc(18), std::nullopt},
      {"a dead key", Dom("BracketLeft", "Dead"), Pc(26), std::nullopt},
      {"Backspace", Dom("Backspace", "Backspace"), Pc(scan::kBackspace), std::nullopt},
      {"Tab", Dom("Tab", "Tab"), Pc(scan::kTab), std::nullopt},
      {"F12", Dom("F12", "F12"), Pc(88), std::nullopt},
      // With Ctrl or Alt a key is a command and types nothing, unless AltGr types it.
      {"Ctrl+a", DomWith(Dom("KeyA", "a"), ctrl), With(Pc(30), [](KeyPress& p) { p.ctrl = true; }),
       std::nullopt},
      {"Alt+a", DomWith(Dom("KeyA", "a"), alt), With(Pc(30), [](KeyPress& p) { p.alt = true; }),
       std::nullopt},
      {"AltGr+q", DomWith(Dom("KeyQ", "@"), altGraph),
       With(Pc(16),
            [](KeyPress& p) {
              p.ctrl = true;
              p.alt = true;
            }),
       '@'},
      // Keys no PC keyboard had, and the modifiers and locks, are no keys.
      {"Shift alone", DomWith(Dom("ShiftLeft", "Shift"), shift), std::nullopt, std::nullopt},
      {"Num Lock", Dom("NumLock", "NumLock"), std::nullopt, std::nullopt},
      {"the system key", Dom("MetaLeft", "Meta"), std::nullopt, std::nullopt},
      {"a media key", Dom("AudioVolumeUp", "AudioVolumeUp"), std::nullopt, std::nullopt},
      {"an unidentified key", Dom("", "Unidentified"), std::nullopt, std::nullopt},
  };
  for (const DomCase& c : cases) {
    EXPECT_EQ(PcKeyFromDom(c.down), c.press) << c.name;
    EXPECT_EQ(CharacterFromDom(c.down), c.character) << c.name;
  }
}

}  // namespace
}  // namespace vexa::test
