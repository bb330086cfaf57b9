#include <cmath>

#include "tests/support/machine_fixture.h"

namespace vexa::test {
namespace {

TEST(RandomTest, FractionsLieInTheUnitIntervalOnA53BitGrid) {
  SeedRandom();
  double sum = 0;
  constexpr int kDraws = 100000;
  for (int i = 0; i < kDraws; ++i) {
    const double r = RandomFraction();
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
    const double scaled = std::ldexp(r, 53);
    ASSERT_EQ(scaled, std::floor(scaled));
    sum += r;
  }
  EXPECT_NEAR(sum / kDraws, 0.5, 0.01);
}

}  // namespace
}  // namespace vexa::test
