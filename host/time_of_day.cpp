/*
 * Gives the system clock's raw tick count as an unsigned number.
 */
#include "host/time_of_day.h"

#include <chrono>

namespace vexa {

std::uint64_t SystemTimeOfDay() {
  return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

}  // namespace vexa
