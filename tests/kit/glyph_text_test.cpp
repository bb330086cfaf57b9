// Lettering with the kit's font: where the cells go, which slots stay untouched, and
// the shared paper and ink registers.
#include "kit/glyph_text.h"

#include <cstdint>
#include <string>

#include "machine/failure.h"
#include "machine/machine.h"
#include "machine/render.h"
#include "tests/kit/kit_fixture.h"
#include "tests/kit/screen_model.h"
#include "tests/support/test_names.h"

namespace vexa::test {
namespace {

constexpr int kOld = 5;  // what the screen shows before the text is drawn

struct TextCase {
  std::string text;
  float top;
  float left;
  std::string cells;  // the glyph each slot shows, '_' where the old content stays
  int firstX;         // where the first slot's cell starts
  int y;              // the cells' top row
};

// What the screen shows at (x, y) after lettering `c` over attribute kOld.
int ExpectedPixel(const TextCase& c, int x, int y) {
  if (y < c.y || y > c.y + 9) return kOld;
  for (std::size_t slot = 0; slot < c.cells.size(); ++slot) {
    const int cellX = c.firstX + 6 * static_cast<int>(slot);
    if (c.cells[slot] != '_' && x >= cellX && x <= cellX + 6) {
      return GlyphAttribute(c.cells[slot], x - cellX, y - c.y);
    }
  }
  return kOld;
}

class GlyphTextTest : public KitTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(GlyphTextTest, DrawsTheBandAndLeavesOtherSlots) {
  const TextCase& c = GetParam();
  FillScreen(kOld);
  const float reserved = 0;
  DrawGlyphText(c.text, c.top, c.left, reserved, 1, 2, 3, 61, 62, 63);

  EXPECT_EQ(SettledMachine().registers[6], (Color{1, 2, 3}));
  EXPECT_EQ(SettledMachine().registers[14], (Color{61, 62, 63}));
  Screen expected;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      expected[y * kScreenWidth + x] = static_cast<std::uint8_t>(ExpectedPixel(c, x, y));
    }
  }
  EXPECT_TRUE(ScreenEquals(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, GlyphTextTest,
    ::testing::Values(
        TextCase{"HELLO", 51, 531, "HELLO", 537, 51},
        TextCase{"ABCDEFGHIJKLMNOPQRSTUVWXYZ-!., \\1234567890", 100, 2,
                 "ABCDEFGHIJKLMNOPQRSTUVWXYZ-!., \\1234567890", 8, 100},
        TextCase{"vexa Win, line 9!", 200, 40, "VEXA WIN, LINE 9!", 46, 200},
        TextCase{"Q-Quit ", 300, 10, "Q-QUIT ", 16, 300},
        // "?" has a glyph in the table, ":" and the rest have none: their slots stay
        // as they were, and so does a slot's first column when the slot before drew nothing.
        TextCase{"A?B:C", 10, 100, "A_B_C", 106, 10}, TextCase{"?A", 10, 100, "_A", 106, 10},
        TextCase{"??A", 10, 100, "__A", 106, 10}, TextCase{"A??", 10, 100, "A__", 106, 10},
        TextCase{"\xC1\xE1z~\t", 10, 100, "__Z__", 106, 10}, TextCase{"", 10, 100, "", 106, 10},
        // Positions are single precision and rounded to even at the display.
        TextCase{"ABC", 10.5f, 0.5f, "ABC", 6, 10}, TextCase{"ABC", 11.5f, 1.5f, "ABC", 8, 12},
        // The last slot that fits at left 2.
        TextCase{std::string(104, '-') + "X", 470, 2, std::string(104, '-') + "X", 8, 470}),
    [](const ::testing::TestParamInfo<TextCase>& info) {
      const TextCase& c = info.param;
      // The index keeps apart texts that differ only in characters a name cannot hold.
      return "Text" + std::to_string(info.index) + "_" + NamePart(c.text, 20) + "At" +
             NamePart(c.top) + "_" + NamePart(c.left);
    });

TEST_F(KitTest, GlyphThatWouldLeaveTheScreenIsRefusedAfterTheOnesBefore) {
  FillScreen(kOld);
  const float top = 40, left = 622, reserved = 0;
  EXPECT_THROW(DrawGlyphText("AB", top, left, reserved, 0, 0, 0, 63, 63, 63), Refusal);
  EXPECT_TRUE(ShowsGlyph('A', 628, 40));
  for (int y = 40; y < 50; ++y) {
    for (int x = 635; x < kScreenWidth; ++x) EXPECT_EQ(ScreenPixel(x, y), kOld);
  }
}

// Paper and ink live in registers 6 and 14, so new lettering recolours the old.
TEST_F(KitTest, LaterLetteringRecoloursEarlierText) {
  const float reserved = 0;
  DrawGlyphText("OLD", 10, 10, reserved, 0, 0, 0, 0, 0, 60);
  const auto pixelsOfOld = SettledMachine().graphics.pixels;
  DrawGlyphText("NEW", 100, 10, reserved, 0, 0, 41, 63, 63, 63);

  RgbImage seen;
  RenderScreen(SettledMachine(), seen);
  auto rgbAt = [&](int x, int y) {
    const std::size_t i = 3 * static_cast<std::size_t>(y * seen.width + x);
    return Color{seen.pixels[i], seen.pixels[i + 1], seen.pixels[i + 2]};
  };
  const Color white{255, 255, 255};
  const Color darkBlue{0, 0, Expand6To8(41)};
  // The "O" of OLD: cell at x 16, its first row of ink (row 1) spans columns 2-4.
  EXPECT_EQ(pixelsOfOld[11 * kScreenWidth + 18], 14);
  EXPECT_EQ(rgbAt(18, 11), white);
  EXPECT_EQ(rgbAt(16, 10), darkBlue);
  EXPECT_EQ(rgbAt(17, 11), darkBlue);
}

}  // namespace
}  // namespace vexa::test
