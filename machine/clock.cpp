/*
 * Reads and advances the clock count kept in TheMachine(), and turns seconds into whole ticks.
 */
#include "machine/clock.h"

#include <algorithm>
#include <cmath>

#include "machine/machine.h"

namespace vexa {

int PauseTicks(int seconds) {
  // For 3 seconds: 54 + round(0.6) = 55 ticks.
  return 18 * seconds + static_cast<int>(std::lround(seconds / 5.0));
}

std::int64_t ClockUnits() {
  return TheMachine().clock.units;
}

void AdvanceClockTo(std::int64_t units) {
  std::int64_t& clock = TheMachine().clock.units;
  clock = std::max(clock, units);
}

}  // namespace vexa
