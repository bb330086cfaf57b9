// The machine clock: emulated time since the program started, counted in clock
// units of 1/1024 of a cycle of the 1193182 Hz timer chip, so one 18.2 Hz tick
// (65536 cycles) is exactly 2^26 units and tick counts stay exact.
//
// The services move the clock as they charge emulated time (emulated_time.h);
// hosts move it only forward, through AdvanceClockTo, as real or virtual time passes.
#pragma once

#include <cstdint>

namespace vexa {

inline constexpr std::int64_t kTimerHz = 1193182;
inline constexpr std::int64_t kUnitsPerTimerCycle = 1024;
inline constexpr std::int64_t kUnitsPerTick = 65536 * kUnitsPerTimerCycle;
inline constexpr std::int64_t kUnitsPerSecond = kTimerHz * kUnitsPerTimerCycle;
// A wait that only a key can end.
inline constexpr std::int64_t kNoDeadline = INT64_MAX;

constexpr std::int64_t TicksFromUnits(std::int64_t units) {
  return units / kUnitsPerTick;
}

// Ticks a Pause of n seconds waits: 18 n + round(n / 5).
int PauseTicks(int seconds);

// The clock now, in units.
std::int64_t ClockUnits();

// Moves the clock to `units` when that is later than it is; never back.
void AdvanceClockTo(std::int64_t units);

}  // namespace vexa
