// The keyboard as the hosts feed it and the services read it. The scan codes and
// trap flags that programs name are in services.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "machine/machine.h"
#include "machine/services.h"

namespace vexa {

// The most entries the ordinary queue holds; further keys and characters are
// dropped until the program takes some. A PC's buffer held 15 keys; this is far
// more than any person types ahead, and bounds what unread typing can take.
inline constexpr std::size_t kKeyQueueLimit = 4096;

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

// The key of a US keyboard that types a printable ASCII character, with Shift
// held where the character needs it; none for any other byte. Hosts that are
// given characters rather than keys (a key script, a terminal) press these, so
// traps and editing see what a real keyboard sends.
std::optional<KeyPress> UsKeyOfCharacter(char character);

}  // namespace vexa
