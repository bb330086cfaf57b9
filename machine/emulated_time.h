// Emulated time: what the unpaced drawing of a 1990s PC cost, so that fades and
// sweeps stay visible on a fast machine. Every cost lives here, in one place; the
// clock they are charged to is clock.h.
#pragma once

#include <cstdint>

#include "machine/clock.h"

namespace vexa {

enum class Speed { kAuthentic, kMax };
void SetSpeed(Speed speed);
// Whether the services charge emulated time (the authentic speed).
bool ChargesTime();

// The costs, charged by the services as they work (nothing when the speed is max):
void ChargeRegisterLoad();                // a colour register load that changed the register
void ChargePixelsFilled(std::int64_t n);  // lines, boxes, fills, circles, clears
void ChargePixelsCopied(std::int64_t n);  // PutImage and GetImage
void ChargeCharacters(std::int64_t n);    // characters written by PrintText and PrintNumber
// BusyCount (services.h), a program's count-to-n busy wait, is charged here too.

}  // namespace vexa
