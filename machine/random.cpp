// The pseudo-random numbers of the programs.
#include <chrono>
#include <random>

#include "machine/services.h"

namespace vexa {

namespace {

std::mt19937_64& TheRandomGenerator() {
  static std::mt19937_64 generator;
  return generator;
}

}  // namespace

void SeedRandom() {
  TheRandomGenerator().seed(
      static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
}

double RandomFraction() {
  // The top 53 bits, scaled: every value is a multiple of 2^-53 below 1.
  return static_cast<double>(TheRandomGenerator()() >> 11) * 0x1.0p-53;
}

}  // namespace vexa
