// The keyboard: trap matching, the ordinary queue and the key-down count.
#include "machine/keyboard.h"

#include <cstddef>

namespace vexa {
namespace {

void Enqueue(const QueuedKey& entry) {
  auto& queue = TheMachine().keyboard.queue;
  if (queue.size() < kKeyQueueLimit) queue.push_back(entry);
}

}  // namespace

bool TrapMatches(const KeyTrap& trap, const KeyPress& press) {
  const bool wantsExtended = (trap.flags & kTrapExtendedKey) != 0;
  return trap.defined && press.scanCode == trap.scanCode && press.extended == wantsExtended &&
         !press.shift && !press.ctrl && !press.alt;
}

void DeliverKey(const KeyPress& press) {
  auto& keyboard = TheMachine().keyboard;
  ++keyboard.keyDownCount;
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
  Enqueue(QueuedKey{.press = {}, .character = character, .isCharacter = true});
}

std::optional<QueuedKey> TakeQueuedKey() {
  auto& queue = TheMachine().keyboard.queue;
  if (queue.empty()) return std::nullopt;
  QueuedKey entry = queue.front();
  queue.pop_front();
  return entry;
}

}  // namespace vexa
