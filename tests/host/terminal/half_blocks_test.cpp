// Half blocks: every cell two pixels of exact colours, only changed cells sent
// again, and the bottom-right cell written without a scroll.
#include "host/terminal/half_blocks.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/host/terminal/terminal_model.h"

namespace vexa::test {
namespace {

IndexedPicture Pattern(int width, int height) {
  IndexedPicture picture{.width = width, .height = height};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      picture.pixels.push_back(static_cast<std::uint8_t>((x * 3 + y * 5 + x * y) % 16));
    }
  }
  for (std::size_t n = 0; n < 16; ++n) {
    picture.palette[n] = {static_cast<std::uint8_t>(n * 16 + 1), static_cast<std::uint8_t>(n),
                          static_cast<std::uint8_t>(200 - n)};
  }
  return picture;
}

// Each cell of the picture's area shows its two pixels: the upper as the
// foreground of U+2580, the lower as the background (or a blank on it when both
// are one colour).
void ExpectShows(const TerminalModel& terminal, const IndexedPicture& picture,
                 const ScreenPlan& plan) {
  const auto color = [&](int x, int y) {
    return picture.palette[picture.pixels[static_cast<std::size_t>(y * picture.width + x)]];
  };
  for (int row = 0; row < (picture.height + 1) / 2; ++row) {
    for (int x = 0; x < picture.width; ++x) {
      const ModelCell& cell = terminal.Cell(plan.row + row, plan.column + x);
      const Rgb upper = color(x, 2 * row);
      const Rgb lower = 2 * row + 1 < picture.height ? color(x, 2 * row + 1) : upper;
      ASSERT_EQ(cell.background, lower) << "cell " << row << ", " << x;
      if (upper == lower) {
        ASSERT_TRUE(cell.character == U' ' ||
                    (cell.character == U'\u2580' && cell.foreground == upper))
            << "cell " << row << ", " << x;
      } else {
        ASSERT_EQ(cell.character, U'\u2580') << "cell " << row << ", " << x;
        ASSERT_EQ(cell.foreground, upper) << "cell " << row << ", " << x;
      }
    }
  }
}

TEST(HalfBlocks, EveryCellShowsItsTwoPixelsExactly) {
  for (const TerminalSize size :
       {TerminalSize{160, 60}, TerminalSize{80, 24}, TerminalSize{107, 37}}) {
    const ScreenPlan plan = PlanScreen(ScreenMode::kGraphics, TerminalMode::kBlocks, size);
    const IndexedPicture picture = Pattern(plan.picture.width, plan.picture.height);
    HalfBlockEncoder encoder;
    std::string out;
    encoder.Encode(picture, plan, out);
    TerminalModel terminal(size.columns, size.rows);
    terminal.Feed("\x1b[?7l");  // as the session leaves it
    terminal.Feed(out);
    ExpectShows(terminal, picture, plan);
    EXPECT_EQ(terminal.scrolls, 0) << size.columns << " x " << size.rows;
    EXPECT_EQ(terminal.unknown, "");
  }
}

TEST(HalfBlocks, TheLastCellIsWrittenWithoutScrollingEvenWithAutowrap) {
  // 160 x 60 is filled to its bottom-right cell.
  const ScreenPlan plan = PlanScreen(ScreenMode::kGraphics, TerminalMode::kBlocks, {160, 60});
  ASSERT_EQ(plan.row + 59, 60);
  const IndexedPicture picture = Pattern(160, 120);
  HalfBlockEncoder encoder;
  std::string out;
  encoder.Encode(picture, plan, out);
  TerminalModel terminal(160, 60);  // autowrap on: the last cell leaves a pending wrap only
  terminal.Feed(out);
  EXPECT_EQ(terminal.scrolls, 0);
  ExpectShows(terminal, picture, plan);
}

TEST(HalfBlocks, OnlyChangedCellsAreSentAgain) {
  const ScreenPlan plan = PlanScreen(ScreenMode::kGraphics, TerminalMode::kBlocks, {160, 60});
  IndexedPicture picture = Pattern(160, 120);
  HalfBlockEncoder encoder;
  std::string first;
  encoder.Encode(picture, plan, first);
  TerminalModel terminal(160, 60);
  terminal.Feed("\x1b[?7l" + first);

  std::string same;
  encoder.Encode(picture, plan, same);
  EXPECT_EQ(same, "");

  // One pixel, then two cells of one row a little apart, then two rows apart.
  picture.pixels[41 * 160 + 70] ^= 1;
  std::string one;
  encoder.Encode(picture, plan, one);
  EXPECT_LT(one.size(), 60u);
  picture.pixels[10 * 160 + 5] ^= 1;
  picture.pixels[11 * 160 + 8] ^= 1;
  picture.pixels[90 * 160 + 159] ^= 1;
  std::string more;
  encoder.Encode(picture, plan, more);
  EXPECT_LT(more.size(), 200u);
  terminal.Feed(one + more);
  ExpectShows(terminal, picture, plan);

  // Forgotten: whole again.
  encoder.Forget();
  std::string whole;
  encoder.Encode(picture, plan, whole);
  EXPECT_GT(whole.size(), first.size() / 2);
}

}  // namespace
}  // namespace vexa::test
