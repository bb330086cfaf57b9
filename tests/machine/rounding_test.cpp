/*
 * Pins down RoundHalfEven by a table: ties go to the even neighbour, so 635.5 and 636.5 both give
 * 636, other values go to the nearest integer, values far out and infinities stop at 1000000000
 * with their sign, and NaN gives 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "machine/services.h"

namespace vexa {
namespace {

TEST(RoundHalfEvenTest, TiesGoToTheEvenNeighbourAndFarValuesAreClamped) {
  const struct {
    double value;
    int expected;
  } cases[] = {
      {0.5, 0},
      {1.5, 2},
      {2.5, 2},
      {3.5, 4},
      {-0.5, 0},
      {-1.5, -2},
      {-2.5, -2},
      {635.5, 636},
      {636.5, 636},
      {2.4999, 2},
      {2.5001, 3},
      {-2.5001, -3},
      {7.0, 7},
      {1e12, 1000000000},
      {-1e12, -1000000000},
      {std::numeric_limits<double>::infinity(), 1000000000},
      {-std::numeric_limits<double>::infinity(), -1000000000},
      {std::nan(""), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RoundHalfEven(c.value), c.expected) << "value " << c.value;
  }
}

}  // namespace
}  // namespace vexa
