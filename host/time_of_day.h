// The time of day that SeedRandom seeds the programs' random numbers from
// (machine/platform_link.h: TimeOfDay), from the system clock.
#pragma once

#include <cstdint>

namespace vexa {

// The system clock's time since the epoch, in its own unit (nanoseconds here).
std::uint64_t SystemTimeOfDay();

}  // namespace vexa
