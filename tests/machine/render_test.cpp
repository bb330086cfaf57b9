// What a person sees: attributes through the registers, and VGA text cells.
#include "machine/render.h"

#include "machine/cp437.h"
#include "tests/support/machine_fixture.h"

namespace vexa::test {
namespace {

struct Rgb {
  int r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Pixels are stored row by row, three bytes each. In an image 640 wide, (60, 10) begins at byte
// (10 * 640 + 60) * 3 = 19380.
Rgb At(const RgbImage& image, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * image.width + x) * 3;
  return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]};
}

// Reads the live register, so the expected colour follows palette changes.
Rgb Shown(int attribute) {
  const Color& c = TheMachine().registers[attribute];
  return {Expand6To8(c.red), Expand6To8(c.green), Expand6To8(c.blue)};
}

TEST(Expand6To8Test, SpansTheFullEightBitRange) {
  // The results equal value * 255 / 63, so 63 reaches full brightness: 21 * 255 / 63 = 85.
  EXPECT_EQ(Expand6To8(0), 0);
  EXPECT_EQ(Expand6To8(21), 85);
  EXPECT_EQ(Expand6To8(42), 170);
  EXPECT_EQ(Expand6To8(63), 255);
}

TEST_F(GraphicsTest, GraphicsPixelsShowThroughTheirRegisters) {
  // Sixteen bars of 40 pixels fill the 640 columns exactly; each is sampled 20 pixels in, away
  // from its edges.
  for (int attribute = 0; attribute < 16; ++attribute) {
    FillBox(attribute * 40, 0, attribute * 40 + 39, 479, attribute);
  }
  RgbImage image;
  RenderScreen(TheMachine(), image);
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 480);
  ASSERT_EQ(image.pixels.size(), 640u * 480u * 3u);
  for (int attribute = 0; attribute < 16; ++attribute) {
    EXPECT_EQ(At(image, attribute * 40 + 20, 100), Shown(attribute)) << "attribute " << attribute;
  }
  // x 60 lies in bar 1 (40 to 79). The fixed colour checks the default blue without going through
  // Shown.
  EXPECT_EQ(At(image, 60, 10), (Rgb{0, 0, 170}));
}

TEST_F(GraphicsTest, ARegisterChangeRecoloursWithoutTouchingPixels) {
  FillBox(0, 0, 99, 99, 1);
  // `auto` makes a copy here, so later changes to the screen cannot alter it.
  const auto pixels = TheMachine().graphics.pixels;
  RgbImage image;

  SetPalette(1, 0);
  RenderScreen(TheMachine(), image);
  EXPECT_EQ(At(image, 50, 50), (Rgb{0, 0, 0}));
  EXPECT_TRUE(TheMachine().graphics.pixels == pixels);

  RestoreDefaultColors();
  RenderScreen(TheMachine(), image);
  EXPECT_EQ(At(image, 50, 50), (Rgb{0, 0, 170}));
  EXPECT_TRUE(TheMachine().graphics.pixels == pixels);
}

TEST_F(MachineTest, TextCellsAreNinePixelsWideWithForegroundAndBackground) {
  // In 0x1E the low four bits, 14, colour the character and the high four, 1, the background.
  TheMachine().text.cells[0] = TextCell{0xDB, 0x1E};  // full block, yellow on blue
  TheMachine().text.cells[1] = TextCell{' ', 0x1E};
  RgbImage image;
  RenderScreen(TheMachine(), image);
  // 80 cells of 9 pixels and 25 rows of 16.
  ASSERT_EQ(image.width, 720);
  ASSERT_EQ(image.height, 400);
  EXPECT_EQ(At(image, 0, 0), Shown(14));
  EXPECT_EQ(At(image, 7, 15), Shown(14));
  EXPECT_EQ(At(image, 9, 0), Shown(1)) << "the second cell starts at x 9";
  EXPECT_EQ(At(image, 719, 399), Shown(0));
}

TEST_F(MachineTest, OnlyLineDrawingCharactersReachIntoTheNinthColumn) {
  const auto font = VgaFont8x16();
  // 0xC0 and 0xDF continue into the ninth column, while 0xB2, '_' and 0x08 light the eighth column
  // but must leave the ninth as background.
  const struct {
    std::uint8_t character;
    bool continues;
  } cases[] = {{0xC4, true}, {0xC0, true},  {0xDF, true}, {0xDB, true},
               {'A', false}, {0xB2, false}, {'_', false}, {0x08, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "character " << int{c.character});
    TheMachine().text.cells[0] = TextCell{c.character, 0x07};
    RgbImage image;
    RenderScreen(TheMachine(), image);
    bool eighthColumnLit = false;
    for (int y = 0; y < kCellHeight; ++y) {
      // A glyph is kCellHeight bytes, one per row, and bit 0 is its rightmost column, the eighth.
      const bool eighth = font[c.character * kCellHeight + y] & 1;
      eighthColumnLit |= eighth;
      EXPECT_EQ(At(image, 7, y), Shown(eighth ? 7 : 0)) << "row " << y;
      EXPECT_EQ(At(image, 8, y), Shown(eighth && c.continues ? 7 : 0)) << "row " << y;
    }
    // 'A' is exempt because it need not reach the eighth column; the others must, or their ninth
    // column would prove nothing.
    if (c.character != 'A') {
      EXPECT_TRUE(eighthColumnLit) << "the case would show nothing";
    }
  }
}

}  // namespace
}  // namespace vexa::test
