// The keyboard: trap matching, the ordinary queue and the key-down count.
#include "machine/keyboard.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace vexa {
namespace {

// The printable keys of a US keyboard, one row of consecutive scan codes each.
struct KeyRow {
  // Scan code of the character at index 0; the two strings run in parallel, so one index names the
  // same key in both.
  int firstScanCode;
  std::string_view plain;
  std::string_view shifted;
};
constexpr std::array<KeyRow, 5> kUsRows{{
    {2, "1234567890-=", "!@#$%^&*()_+"},
    {16, "qwertyuiop[]", "QWERTYUIOP{}"},
    {30, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {43, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
    {57, " ", ""},
}};

void Enqueue(const QueuedKey& entry) {
  auto& queue = TheMachine().keyboard.queue;
  // When full, the newest entry is the one lost; those already waiting keep their order.
  if (queue.size() < kKeyQueueLimit) queue.push_back(entry);
}

}  // namespace

bool TrapMatches(const KeyTrap& trap, const KeyPress& press) {
  // Compared for equality below, so a trap without the flag also refuses the extended key that
  // shares its scan code.
  const bool wantsExtended = (trap.flags & kTrapExtendedKey) != 0;
  return trap.defined && press.scanCode == trap.scanCode && press.extended == wantsExtended &&
         !press.shift && !press.ctrl && !press.alt;
}

void DeliverKey(const KeyPress& press) {
  auto& keyboard = TheMachine().keyboard;
  // Counted before the traps are tried, so each press gets its own number and WaitKeyTrap can tell
  // which came first.
  ++keyboard.keyDownCount;
  // With two enabled traps on one key, the lower number takes every press, even while it already
  // remembers one.
  for (auto& trap : keyboard.traps) {
    if (trap.enabled && TrapMatches(trap, press)) {
      // A trap holds one uncollected press; further presses of its key are swallowed.
      if (!trap.pressRemembered) {
        trap.pressRemembered = true;
        trap.pressOrder = keyboard.keyDownCount;
      }
      return;
    }
  }
  Enqueue(QueuedKey{.press = press});
}

void DeliverCharacter(std::uint8_t character) {
  // Goes past the traps and leaves keyDownCount alone, since no key is known.
  Enqueue(QueuedKey{.press = {}, .character = character, .isCharacter = true});
}

std::optional<QueuedKey> TakeQueuedKey() {
  auto& queue = TheMachine().keyboard.queue;
  if (queue.empty()) return std::nullopt;
  QueuedKey entry = queue.front();
  queue.pop_front();
  return entry;
}

std::optional<KeyPress> UsKeyOfCharacter(char character) {
  for (const KeyRow& row : kUsRows) {
    for (const bool shift : {false, true}) {
      const std::string_view keys = shift ? row.shifted : row.plain;
      if (const auto at = keys.find(character); at != std::string_view::npos) {
        KeyPress press;
        // For example, '?' is at index 10 of the shifted row starting at 43, giving scan code 53
        // with Shift.
        press.scanCode = row.firstScanCode + static_cast<int>(at);
        press.shift = shift;
        return press;
      }
    }
  }
  return std::nullopt;
}

}  // namespace vexa
