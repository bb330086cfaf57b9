/*
 * Checks that the random fractions lie in range, sit on a fixed binary grid and average out
 * evenly, and that seeding follows the platform's time of day. The seeding test installs its own
 * time source, and each SeedRandom call reads the time stored just before it.
 */
#include <cmath>
#include <cstdint>
#include <vector>

#include "machine/platform_link.h"
#include "tests/support/machine_fixture.h"

namespace vexa::test {
namespace {

using RandomTest = MachineTest;

TEST_F(RandomTest, FractionsLieInTheUnitIntervalOnA53BitGrid) {
  SeedRandom();
  double sum = 0;
  constexpr int kDraws = 100000;
  for (int i = 0; i < kDraws; ++i) {
    const double r = RandomFraction();
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
    // Scaling by 2^53 is exact, so a multiple of 2^-53 becomes a whole number and a finer bit
    // would leave a remainder.
    const double scaled = std::ldexp(r, 53);
    ASSERT_EQ(scaled, std::floor(scaled));
    sum += r;
  }
  EXPECT_NEAR(sum / kDraws, 0.5, 0.01);
}

// Kept at namespace scope so that the time source, a lambda that captures nothing, can read it.
std::uint64_t timeOfDay = 0;

// The first few fractions after seeding at the time of day `at`.
std::vector<double> DrawsSeededAt(std::uint64_t at) {
  timeOfDay = at;
  SeedRandom();
  std::vector<double> draws;
  for (int i = 0; i < 4; ++i) draws.push_back(RandomFraction());
  return draws;
}

TEST_F(RandomTest, IsSeededFromThePlatformsTimeOfDay) {
  UseTimeOfDay([] { return timeOfDay; });
  const std::vector<double> early = DrawsSeededAt(1700000000123456789);
  EXPECT_EQ(DrawsSeededAt(1700000000123456789), early) << "the same time, the same numbers";
  EXPECT_NE(DrawsSeededAt(1700000000123456790), early);
  const std::vector<double> zero = DrawsSeededAt(0);
  UseTimeOfDay(nullptr);
  SeedRandom();
  EXPECT_EQ(RandomFraction(), zero.front()) << "no time of day seeds as 0 does";
}

}  // namespace
}  // namespace vexa::test
