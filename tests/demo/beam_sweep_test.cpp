// The title's beam sweep, run on this process's machine over a band of paper:
// which pixels its beams blacken shows where each beam ended.
#include <gtest/gtest.h>

#include "demo/title_lettering.h"
#include "machine/machine.h"
#include "machine/services.h"
#include "tests/support/run_state.h"

namespace vexa::test {
namespace {

constexpr int kPaper = 6;

int PixelAt(int x, int y) {
  return SettledMachine().graphics.pixels[y * kScreenWidth + x];
}

class BeamSweepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRunState();
    SetGraphicsMode();
    FillBox(240, 90, 300, 120, kPaper);
  }
  void TearDown() override { ResetRunState(); }
};

TEST_F(BeamSweepTest, EndsTenBeamsPerColumnOnRowsThatWalkAndWrap) {
  constexpr int kCharacters = 2;  // columns 255..267
  demo::SweepBeam(kCharacters);
  const int beams = 10 * (6 * kCharacters + 1);
  for (int beam = 0; beam < beams; ++beam) {
    // Beam 0 ends on row 100, beam 11 on row 111, beam 12 on row 100 again.
    const int x = 255 + beam / 10;
    const int y = 100 + beam % 12;
    EXPECT_EQ(PixelAt(x, y), 0) << "beam " << beam << " should end at (" << x << ", " << y << ")";
  }
  for (int x = 240; x <= 300; ++x) {
    EXPECT_EQ(PixelAt(x, 112), kPaper) << "no beam ends below row 111, x " << x;
    EXPECT_EQ(PixelAt(x, 99), kPaper) << "no beam rises above row 100, x " << x;
  }
  for (int y = 90; y <= 120; ++y) {
    EXPECT_EQ(PixelAt(254, y), kPaper) << "beams start at x 255, y " << y;
    EXPECT_EQ(PixelAt(268, y), kPaper) << "the last column is 255 + 6 n, y " << y;
  }
}

TEST_F(BeamSweepTest, LeavesNoWhiteBehind) {
  demo::SweepBeam(23);
  for (int y = 90; y <= 120; ++y) {
    for (int x = 240; x <= 400; ++x) ASSERT_NE(PixelAt(x, y), 15) << "(" << x << ", " << y << ")";
  }
}

}  // namespace
}  // namespace vexa::test
