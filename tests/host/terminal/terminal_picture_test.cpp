// The graphics screen as indices, and scaling that never mixes colours.
#include "host/terminal/terminal_picture.h"

#include <gtest/gtest.h>

#include "tests/support/machine_fixture.h"

namespace vexa::test {
namespace {

using TerminalPictureTest = MachineTest;

TEST_F(TerminalPictureTest, TheGraphicsScreenIsItsAttributesUnderTheRegistersColours) {
  Machine& machine = TheMachine();
  machine.mode = ScreenMode::kGraphics;
  machine.graphics.pixels.fill(1);
  machine.graphics.pixels[5 * kScreenWidth + 7] = 14;
  machine.registers[14] = {63, 42, 21};
  IndexedPicture picture;
  PictureOfGraphicsScreen(machine, picture);
  ASSERT_EQ(picture.width, 640);
  ASSERT_EQ(picture.height, 480);
  EXPECT_EQ(picture.pixels[5 * 640 + 7], 14);
  EXPECT_EQ(picture.pixels[0], 1);
  EXPECT_EQ(picture.palette[14], (Rgb{255, 170, 85}));
}

TEST(LayCursorOver, TheBoxIsPaintedInItsRegisterClippedToThePicture) {
  IndexedPicture picture{
      .width = 640, .height = 480, .pixels = std::vector<std::uint8_t>(640 * 480, 1)};
  picture.palette[12] = {255, 85, 85};
  picture.palette[13] = {255, 85, 255};
  // Exactly register 12's colour, then one a level off it: still register 12.
  for (const Rgb& color : {Rgb{255, 85, 85}, Rgb{254, 86, 85}}) {
    std::fill(picture.pixels.begin(), picture.pixels.end(), 1);
    LayCursorOver(CursorBox{.left = 632,
                            .top = 478,
                            .width = 16,
                            .height = 4,
                            .red = color.red,
                            .green = color.green,
                            .blue = color.blue},
                  picture);
    EXPECT_EQ(picture.pixels[478 * 640 + 632], 12);
    EXPECT_EQ(picture.pixels[479 * 640 + 639], 12);
    EXPECT_EQ(picture.pixels[477 * 640 + 639], 1);
    EXPECT_EQ(picture.pixels[479 * 640 + 631], 1);
    EXPECT_EQ(picture.pixels.size(), 640u * 480u);
  }
}

TEST(ScaleNearest, EachPixelIsTheOneUnderItsCentre) {
  // A 4 x 2 picture of columns 0..3 and rows 0, 8 (the value x + row).
  IndexedPicture from{.width = 4, .height = 2, .pixels = {0, 1, 2, 3, 8, 9, 10, 11}};
  IndexedPicture out;
  ScaleNearest(from, 2, 1, out);
  // Centres at source x 1 and 3, y 1: row 1.
  EXPECT_EQ(out.pixels, (std::vector<std::uint8_t>{9, 11}));
  ScaleNearest(from, 8, 4, out);
  EXPECT_EQ(out.pixels,
            (std::vector<std::uint8_t>{0, 0, 1, 1, 2,  2,  3,  3,  0, 0, 1, 1, 2,  2,  3,  3,
                                       8, 8, 9, 9, 10, 10, 11, 11, 8, 8, 9, 9, 10, 10, 11, 11}));
  ScaleNearest(from, 4, 2, out);
  EXPECT_EQ(out.pixels, from.pixels);
}

// The box ScaleBox gives is where the cursor laid over the picture before
// scaling shows after it, at every scale the terminal uses.
TEST(ScaleBox, ItIsWhereTheScaledPictureShowsTheCursor) {
  struct Case {
    CursorBox box;
    int width, height;
  };
  const Case cases[] = {
      {{8, 14, 8, 2}, 640, 480},                                  // 1:1
      {{8, 14, 8, 2}, 320, 240},                                  // a half
      {{633, 478, 8, 2}, 427, 320},                               // at the corner, two thirds
      {{100, 200, 9, 2}, 555, 416}, {{100, 201, 1, 1}, 100, 75},  // too small to be seen at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    IndexedPicture picture{640, 480, std::vector<std::uint8_t>(640 * 480, 0), {}};
    picture.palette[15] = {255, 255, 255};
    CursorBox box = c.box;
    box.red = box.green = box.blue = 255;
    LayCursorOver(box, picture);
    IndexedPicture scaled;
    ScaleNearest(picture, c.width, c.height, scaled);
    // The bounding box of the cursor's pixels in the scaled picture.
    int left = c.width;
    int top = c.height;
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        if (scaled.pixels[static_cast<std::size_t>(y * c.width + x)] != 15) continue;
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
      }
    }
    const CursorBox shown = ScaleBox(box, 640, 480, c.width, c.height);
    EXPECT_EQ(shown.width > 0, right >= 0);
    if (right >= 0) {
      EXPECT_EQ(shown.left, left);
      EXPECT_EQ(shown.top, top);
      EXPECT_EQ(shown.width, right + 1 - left);
      EXPECT_EQ(shown.height, bottom + 1 - top);
    }
    EXPECT_EQ(shown.red, 255) << "the box keeps its colour";
  }
}

TEST(FitWithin, TheShapeIsKeptAndNothingIsEnlarged) {
  EXPECT_EQ(FitWithin(640, 480, 642, 494), (PictureSize{640, 480}));
  EXPECT_EQ(FitWithin(640, 480, 640, 480), (PictureSize{640, 480}));
  EXPECT_EQ(FitWithin(640, 480, 320, 480), (PictureSize{320, 240}));
  EXPECT_EQ(FitWithin(640, 480, 1000, 240), (PictureSize{320, 240}));
  EXPECT_EQ(FitWithin(640, 480, 1, 1), (PictureSize{1, 1}));
  EXPECT_EQ(FitWithin(640, 480, 1000, 1), (PictureSize{1, 1}));
}

}  // namespace
}  // namespace vexa::test
