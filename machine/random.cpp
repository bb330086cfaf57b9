// The pseudo-random numbers of the programs, seeded from the platform's time of
// day (platform_link.h).
#include <random>

#include "machine/platform_link.h"
#include "machine/services.h"

namespace vexa {

namespace {

std::mt19937_64& TheRandomGenerator() {
  static std::mt19937_64 generator;
  return generator;
}

TimeOfDay theTimeOfDay = nullptr;

}  // namespace

void UseTimeOfDay(TimeOfDay timeOfDay) {
  theTimeOfDay = timeOfDay;
}

void SeedRandom() {
  TheRandomGenerator().seed(theTimeOfDay != nullptr ? theTimeOfDay() : 0);
}

double RandomFraction() {
  // The top 53 bits, scaled: every value is a multiple of 2^-53 below 1.
  return static_cast<double>(TheRandomGenerator()() >> 11) * 0x1.0p-53;
}

}  // namespace vexa
