// Decoding image blocks, and how the display puts them.
#include <array>
#include <cstdint>
#include <vector>

#include "kit/image_decode.h"
#include "machine/failure.h"
#include "machine/machine.h"
#include "machine/services.h"
#include "tests/kit/kit_fixture.h"
#include "tests/support/test_names.h"

namespace vexa::test {
namespace {

// The stored table of the font's "A": the eighth bit column is set in every plane.
const std::vector<std::uint16_t> kStoredA = {
    0x0007, 0x000A, 0xFF01, 0x01FF, 0xFF01, 0x11FF, 0xFF01, 0x29FF, 0xFF01, 0x45FF, 0xFF01,
    0x45FF, 0xFF01, 0x7DFF, 0xFF01, 0x45FF, 0xFF01, 0x45FF, 0xFF01, 0x45FF, 0xFF01, 0x01FF};

// '#' ink (14), '.' paper (6).
constexpr std::array<const char*, 10> kPictureOfA = {".......", "...#...", "..#.#..", ".#...#.",
                                                     ".#...#.", ".#####.", ".#...#.", ".#...#.",
                                                     ".#...#.", "......."};

using ImageBlockTest = KitTest;

TEST_F(ImageBlockTest, DecodesTheStoredA) {
  const ImageBlock a{kStoredA};
  EXPECT_EQ(ImageWidth(a), 7);
  EXPECT_EQ(ImageHeight(a), 10);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 7; ++x) {
      EXPECT_EQ(ImagePixel(a, x, y), kPictureOfA[y][x] == '#' ? 14 : 6) << x << "," << y;
    }
  }
  // The tests' glyph maker agrees with the stored table, so the font built from it is faithful.
  EXPECT_EQ(MakeGlyphBlock(DesignOf('A')).words, kStoredA);
}

struct PutCase {
  int x;
  int y;
  bool accepted;
};

class GlyphPutTest : public KitTest, public ::testing::WithParamInterface<PutCase> {};

TEST_P(GlyphPutTest, PutsTheWholeCellOrNothing) {
  const PutCase c = GetParam();
  constexpr int kOld = 13;
  FillScreen(kOld);
  const ImageBlock a{kStoredA};
  if (!c.accepted) {
    EXPECT_THROW(PutImage(c.x, c.y, a, kPutReplace), Refusal);
    for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) {
      ASSERT_EQ(SettledMachine().graphics.pixels[i], kOld) << "pixel " << i;
    }
    return;
  }
  PutImage(c.x, c.y, a, kPutReplace);
  EXPECT_TRUE(ShowsGlyph('A', c.x, c.y));
  if (c.x + 7 < kScreenWidth) {
    for (int row = 0; row < 10; ++row) {
      EXPECT_EQ(ScreenPixel(c.x + 7, c.y + row), kOld) << "the eighth column was drawn";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Edges, GlyphPutTest,
                         ::testing::Values(PutCase{0, 0, true}, PutCase{300, 200, true},
                                           PutCase{633, 0, true}, PutCase{634, 0, false},
                                           PutCase{0, 470, true}, PutCase{0, 471, false},
                                           PutCase{-1, 0, false}),
                         [](const ::testing::TestParamInfo<PutCase>& info) {
                           const PutCase& c = info.param;
                           return "At" + NamePart(c.x) + "_" + NamePart(c.y) +
                                  (c.accepted ? "" : "Refused");
                         });

// One set bit in a block 100 rows high: strips of ceil(width / 8) bytes, at width 100
// 13 of them, the last holding 4 pixels and 4 bits that are never drawn.
struct StripCase {
  int width;
  int x;
  int y;
  int plane;
  int byteIndex;  // into the pixel data
  std::uint8_t mask;
};

class StripLayoutTest : public KitTest, public ::testing::WithParamInterface<StripCase> {};

TEST_P(StripLayoutTest, FindsEachPixelInItsStrip) {
  const StripCase c = GetParam();
  constexpr int kHeight = 100;
  const int stripBytes = (c.width + 7) / 8;
  ImageBlock block{std::vector<std::uint16_t>(ImageWordCount(c.width, kHeight), 0)};
  block.words[0] = static_cast<std::uint16_t>(c.width);
  block.words[1] = kHeight;
  auto orByte = [&](int index, int bits) {
    block.words[2 + index / 2] |= static_cast<std::uint16_t>(index % 2 == 0 ? bits : bits << 8);
  };
  // Set the bits beyond the width in every strip's last byte: they must be ignored.
  const int beyondWidth = c.width % 8 == 0 ? 0 : (1 << (8 - c.width % 8)) - 1;
  for (int strip = 0; strip < kHeight * 4; ++strip) {
    orByte(strip * stripBytes + stripBytes - 1, beyondWidth);
  }
  orByte(c.byteIndex, c.mask);

  const int expected = 1 << c.plane;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < c.width; ++x) {
      ASSERT_EQ(ImagePixel(block, x, y), x == c.x && y == c.y ? expected : 0) << x << "," << y;
    }
  }

  constexpr int kOld = 13;
  FillScreen(kOld);
  PutImage(10, 20, block, kPutReplace);
  EXPECT_EQ(ScreenPixel(10 + c.x, 20 + c.y), expected);
  EXPECT_EQ(ScreenPixel(10 + (c.x + 1) % c.width, 20 + c.y), 0);
  for (int y = 20; y < 20 + kHeight; ++y) {
    EXPECT_EQ(ScreenPixel(10 + c.width, y), kOld) << "beyond the width, y " << y;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Strips, StripLayoutTest,
    ::testing::Values(StripCase{100, 0, 0, 0, 0, 0x80}, StripCase{100, 8, 0, 0, 1, 0x80},
                      StripCase{100, 96, 0, 0, 12, 0x80}, StripCase{100, 99, 0, 0, 12, 0x10},
                      StripCase{100, 0, 0, 1, 13, 0x80}, StripCase{100, 99, 0, 3, 51, 0x10},
                      StripCase{100, 0, 1, 0, 52, 0x80}, StripCase{100, 96, 5, 2, 298, 0x80},
                      StripCase{100, 99, 99, 3, 5199, 0x10},
                      // A width of whole bytes has no spare bits.
                      StripCase{16, 15, 0, 1, 3, 0x01}, StripCase{16, 8, 1, 2, 13, 0x80}),
    [](const ::testing::TestParamInfo<StripCase>& info) {
      const StripCase& c = info.param;
      return "Width" + NamePart(c.width) + "At" + NamePart(c.x) + "_" + NamePart(c.y) + "Plane" +
             NamePart(c.plane);
    });

}  // namespace
}  // namespace vexa::test
