// The keyboard as the hosts feed it and the services read it.
#pragma once

#include <cstdint>
#include <optional>

#include "display/machine.h"

namespace vexa {

// PC set-1 scan codes the programs and hosts name.
namespace scan {
inline constexpr int kEscape = 1;
inline constexpr int kBackspace = 14;
inline constexpr int kTab = 15;
inline constexpr int kEnter = 28;  // keypad Enter: the same code, extended
inline constexpr int kHome = 71;   // keypad 7 when not extended
inline constexpr int kUp = 72;     // keypad 8 when not extended
inline constexpr int kLeft = 75;
inline constexpr int kRight = 77;
inline constexpr int kEnd = 79;
inline constexpr int kDown = 80;  // keypad 2 when not extended
inline constexpr int kDelete = 83;
}  // namespace scan

// Trap flags.
inline constexpr int kTrapExtendedKey = 128;

// Whether a key that went down is the key of a trap: same scan code, extended
// exactly when the trap says so, no Shift, Ctrl or Alt held; lock states never matter.
bool TrapMatches(const KeyTrap& trap, const KeyPress& press);

// A key went down: an enabled trap that matches takes it (remembering one press),
// otherwise it joins the queue. Counts toward keyDownCount either way.
void DeliverKey(const KeyPress& press);

// A character was typed (code page 437): joins the queue.
void DeliverCharacter(std::uint8_t character);

// Takes the oldest entry of the ordinary queue, if any.
std::optional<QueuedKey> TakeQueuedKey();

}  // namespace vexa
