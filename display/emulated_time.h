// Emulated time: what the unpaced drawing of a 1990s PC cost, so that fades and
// sweeps stay visible on a fast machine. Every cost lives here, in one place.
//
// Time is counted in clock units: 1/1024 of a cycle of the 1193182 Hz timer chip,
// so one 18.2 Hz tick (65536 cycles) is exactly 2^26 units and tick counts stay exact.
#pragma once

#include <cstdint>

namespace vexa {

inline constexpr std::int64_t kTimerHz = 1193182;
inline constexpr std::int64_t kUnitsPerTimerCycle = 1024;
inline constexpr std::int64_t kUnitsPerTick = 65536 * kUnitsPerTimerCycle;
inline constexpr std::int64_t kUnitsPerSecond = kTimerHz * kUnitsPerTimerCycle;
inline constexpr std::int64_t kNoDeadline = INT64_MAX;

constexpr std::int64_t TicksFromUnits(std::int64_t units) {
  return units / kUnitsPerTick;
}

// Ticks a Pause of n seconds waits: 18 n + round(n / 5).
int PauseTicks(int seconds);

enum class Speed { kAuthentic, kMax };
void SetSpeed(Speed speed);

// The costs, charged by the services as they work (nothing when the speed is max):
void ChargeRegisterLoad();                // a colour register load that changed the register
void ChargePixelsFilled(std::int64_t n);  // lines, boxes, fills, circles, clears
void ChargePixelsCopied(std::int64_t n);  // PutImage and GetImage
void ChargeCharacters(std::int64_t n);    // characters written by PrintText and PrintNumber
void BusyCount(int steps);                // a program's count-to-n busy wait

}  // namespace vexa
