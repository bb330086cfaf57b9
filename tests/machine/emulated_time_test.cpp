// Emulated time: pause lengths, what the services charge, and that the costs keep
// the programs' animations within the durations they are tuned for.
#include <functional>

#include "machine/emulated_time.h"
#include "tests/support/machine_fixture.h"

namespace vexa::test {
namespace {

// Reads the emulated clock before and after the work, so the result depends on what the services
// charge and not on how fast the host runs.
double SecondsOf(const std::function<void()>& work) {
  const std::int64_t start = TheMachine().clock.units;
  work();
  return static_cast<double>(TheMachine().clock.units - start) / kUnitsPerSecond;
}

ImageBlock BlankBlock(int width, int height) {
  ImageBlock block = AllocateImage(ImageWordCount(width, height));
  block.words[0] = static_cast<std::uint16_t>(width);
  block.words[1] = static_cast<std::uint16_t>(height);
  return block;
}

// The expected ticks are 18.2 a second rounded to the nearest: 3 s is 54.6, so 55, and 4 s is
// 72.8, so 73. TicksFromUnits rounds down instead: one unit short of 56 ticks is still 55.
TEST(PauseTicksTest, WholeSecondsBecomeTicksOfTheEighteenHertzClock) {
  const struct {
    int seconds;
    int ticks;
  } cases[] = {{0, 0}, {1, 18}, {2, 36}, {3, 55}, {4, 73}, {5, 91}, {10, 182}};
  for (const auto& c : cases) EXPECT_EQ(PauseTicks(c.seconds), c.ticks) << c.seconds << " s";
  EXPECT_EQ(TicksFromUnits(kUnitsPerTick * 55 + kUnitsPerTick - 1), 55);
}

TEST_F(GraphicsTest, ServicesChargeWhatTheyDidOnlyAtTheAuthenticSpeed) {
  SetSpeed(Speed::kAuthentic);
  const ImageBlock block = BlankBlock(350, 350);
  ImageBlock target = BlankBlock(350, 350);
  // The order matters: the first case changes register 1, the second loads the same value and so
  // costs nothing, and the third has just that one register to restore.
  const struct {
    const char* what;
    std::function<void()> operation;
    double seconds;
  } cases[] = {
      {"a register load that changes it", [] { SetPalette(1, 5); }, 0.007},
      {"a register load that changes nothing", [] { SetPalette(1, 5); }, 0},
      {"restoring one changed register", [] { RestoreDefaultColors(); }, 0.007},
      {"a fill clipped to the whole screen", [] { FillBox(-1e9, -1e9, 1e9, 1e9, 2); },
       640 * 480 * 60e-9},
      {"a fill wholly off the screen", [] { FillBox(700, 0, 800, 100, 2); }, 0},
      {"a clipped line", [] { DrawLine(-1e9, 10, 1e9, 10, 2); }, 640 * 60e-9},
      {"a put", [&] { PutImage(0, 0, block, kPutReplace); }, 350 * 350 * 180e-9},
      {"a get", [&] { GetImage(0, 0, 349, 349, target); }, 350 * 350 * 180e-9},
      {"ten characters", [] { PrintText("0123456789", false); }, 10 * 100e-6},
      {"a count to 100", [] { BusyCount(100); }, 100 * 18e-6},
      {"a clear", [] { ClearScreen(); }, 640 * 480 * 60e-9},
  };
  // The tolerance of 10 ns is below the 60 ns of a single filled pixel, so a count that is off by
  // one pixel fails.
  for (const auto& c : cases) {
    EXPECT_NEAR(SecondsOf(c.operation), c.seconds, 1e-8) << c.what;
  }

  SetSpeed(Speed::kMax);
  EXPECT_EQ(SecondsOf([&] {
              SetPalette(1, 9);
              FillBox(0, 0, 639, 479, 3);
              PutImage(0, 0, block, kPutReplace);
              PrintText("text", true);
              BusyCount(1000);
            }),
            0);
}

// The animations of both programs, as service calls, against the durations the
// snapshots of their scenario tests allow.
TEST_F(GraphicsTest, AnimationsLastAsLongAsTheyAreTunedFor) {
  // A bevelled plate like the panel, whose words are mostly 0 and -1.
  FillBox(0, 0, 99, 99, 3);
  FillBox(0, 0, 99, 3, 11);
  FillBox(0, 0, 3, 99, 11);
  FillBox(0, 96, 99, 99, 1);
  FillBox(96, 0, 99, 99, 1);
  for (int y = 17; y <= 42; y += 5) DrawLine(10, y, 90, y + 3, 1);
  ImageBlock plate = BlankBlock(100, 100);
  GetImage(0, 0, 99, 99, plate);
  ASSERT_EQ(plate.words.size(), 2602u);

  SetSpeed(Speed::kAuthentic);
  const struct {
    const char* what;
    std::function<void()> animation;
    double atLeast, atMost;
  } cases[] = {
      {"panel fade-in",
       [] {
         const ImageBlock panel = BlankBlock(100, 100);
         SetPalette(11, 0);
         SetPalette(3, 0);
         SetPalette(1, 0);
         PutImage(272, 170, panel, kPutReplace);
         // Register 11 changes in all 60 steps, register 3 in 30 and register 1 in 15, as max
         // holds those two at 1 at first; 105 loads at 7 ms are about 0.74 s.
         for (int i = 1; i <= 60; ++i) {
           SetPalette(11, i * 65536);
           SetPalette(3, std::max(i - 30, 1) * 65536);
           SetPalette(1, std::max(i - 45, 1) * 65536);
         }
       },
       0.5, 1.5},
      {"curtain sweep",
       [] {
         SetPalette(1, 15 * 65536);
         // 154 steps, each filling from the top again: about 22.5 million pixels at 60 ns are 1.35
         // s, and the 58 values of y / 8 add 58 loads, about 0.41 s.
         for (int y = 1; y <= 460; y += 3) {
           SetPalette(1, (y / 8) * 65536);
           FillBox(1, 1, 635, y, 1);
         }
       },
       1.5, 3},
      {"echo of a picture's 2602 words",
       [&] {
         SetTextMode();
         for (const std::uint16_t word : plate.words) {
           LocateCursor(14, 25);
           // Read as signed, 0xFFFF prints as -1; as 65535 it would take more characters and so
           // more time.
           PrintNumber(static_cast<std::int16_t>(word));
         }
       },
       0.5, 2},
      {"window drag",
       [] {
         const ImageBlock left = BlankBlock(350, 350);
         const ImageBlock right = BlankBlock(290, 350);
         const ImageBlock bottom = BlankBlock(639, 130);
         // The three blocks hold 307070 pixels, so a step takes about 55 ms at 180 ns a pixel, and
         // 12 steps about 0.66 s.
         for (int step = 0; step < 12; ++step) {
           PutImage(1, 1, left, kPutReplace);
           PutImage(350, 1, right, kPutReplace);
           PutImage(1, 350, bottom, kPutReplace);
         }
       },
       0.5, 1.5},
      {"register ramp",
       [] {
         // Each value differs from the one before, so the loads are charged: 60 * 7 ms = 0.42 s.
         for (int step = 1; step <= 60; ++step) SetPalette(4, step);
       },
       0.3, 1},
  };
  for (const auto& c : cases) {
    // Set before the timing starts, and for each case, because the echo leaves the machine in text
    // mode.
    SetGraphicsMode();
    const double seconds = SecondsOf(c.animation);
    EXPECT_GE(seconds, c.atLeast) << c.what;
    EXPECT_LE(seconds, c.atMost) << c.what;
  }
}

}  // namespace
}  // namespace vexa::test
