// The keyboard as the hosts feed it and the services read it. The scan codes and
// trap flags that programs name are in services.h.
#pragma once

#include <cstdint>
#include <optional>

#include "machine/machine.h"
#include "machine/services.h"

namespace vexa {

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
