// Image blocks to and from the screen, bit for bit as the block layout says.
#include <functional>
#include <vector>

#include "tests/support/machine_fixture.h"

namespace vexa::test {
namespace {

using AttributeAt = std::function<int(int x, int y)>;

// A block written pixel by pixel from the layout: width, height, then per row four
// plane strips of ceil(width / 8) bytes, bit 7 leftmost, bytes little-endian in words.
ImageBlock EncodeBlock(int width, int height, const AttributeAt& attributeAt) {
  // Rounds up to whole bytes, so width 7 gives a strip of 1 byte, 9 gives 2 and 100 gives 13.
  const int strip = (width + 7) / 8;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(4 * strip * height), 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int plane = 0; plane < 4; ++plane) {
        if (attributeAt(x, y) & (1 << plane)) {
          // A row takes 4 * strip bytes, one strip per plane. With width 16 the strip is 2, so
          // plane 2 of pixel (9, 1) lands in byte (1 * 4 + 2) * 2 + 1 = 13 with mask 0x80 >> 1 =
          // 0x40.
          bytes[(y * 4 + plane) * strip + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
      }
    }
  }
  ImageBlock block;
  block.words = {static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height)};
  // The byte count is a multiple of four, so bytes[i + 1] exists for every i.
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    block.words.push_back(static_cast<std::uint16_t>(bytes[i] | bytes[i + 1] << 8));
  }
  return block;
}

int Pattern(int x, int y) {
  // For screen coordinates the result is 0..15, which fits the four planes.
  return (x * 7 + y * 3 + x / 9) % 16;
}

// Stores the pixels directly, so what GetImage reads does not depend on any drawing call.
void PaintPattern() {
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      TheMachine().graphics.pixels[y * kScreenWidth + x] = static_cast<std::uint8_t>(Pattern(x, y));
    }
  }
}

TEST_F(GraphicsTest, PutImageDecodesThePlanesAndNeverDrawsBeyondTheWidth) {
  // The first three rows of a 7 x 10 glyph: row 0 is the bytes 01 FF FF 01
  // (planes 0..3), row 1 01 FF FF 11, row 2 01 FF FF 29; rows 3..9 are zero.
  ImageBlock glyph = AllocateImage(22);
  // Words hold the low byte first: 0xFF01 is the bytes 01 FF. The block's 22 words are two for the
  // size and two for each of the ten rows.
  const std::uint16_t firstWords[] = {0x0007, 0x000A, 0xFF01, 0x01FF,
                                      0xFF01, 0x11FF, 0xFF01, 0x29FF};
  std::copy(std::begin(firstWords), std::end(firstWords), glyph.words.begin());
  // A background of 9 tells the zero rows of the glyph, which must be drawn as 0, from pixels that
  // were never touched.
  FillBox(0, 0, 639, 479, 9);
  PutImage(100, 200, glyph, kPutReplace);

  // Planes 1 and 2 are FF, which gives 2 + 4 = 6 everywhere. Plane 3 adds 8 where its bits are
  // set: 0x11 sets column 3 in row 1, and 0x29 sets columns 2 and 4 in row 2. The lowest bit of
  // these bytes is column 7, outside the width.
  const int expectedRows[3][7] = {
      {6, 6, 6, 6, 6, 6, 6}, {6, 6, 6, 14, 6, 6, 6}, {6, 6, 14, 6, 14, 6, 6}};
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 7; ++x) {
      EXPECT_EQ(Pixel(100 + x, 200 + y), y < 3 ? expectedRows[y][x] : 0) << x << "," << y;
    }
    EXPECT_EQ(Pixel(107, 200 + y), 9) << "the eighth bit column is set in row 0 yet never drawn";
  }
}

TEST_F(GraphicsTest, PutImageModesCombineBlockAndScreen) {
  // Block pixel (x, y) holds attribute x; the screen under it holds attribute y.
  const ImageBlock block = EncodeBlock(16, 16, [](int x, int) { return x; });
  const struct {
    int mode;
    int (*expected)(int screen, int block);
  } modes[] = {
      {kPutOr, [](int s, int b) { return s | b; }},
      {kPutAnd, [](int s, int b) { return s & b; }},
      {kPutInverted, [](int, int b) { return 15 - b; }},
      {kPutReplace, [](int, int b) { return b; }},
      {kPutXor, [](int s, int b) { return s ^ b; }},
  };
  for (const auto& m : modes) {
    // The screen is painted again for each mode, because the put before left its own result there.
    for (int y = 0; y < 16; ++y) FillBox(300, 100 + y, 315, 100 + y, y);
    PutImage(300, 100, block, m.mode);
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        // For screen 12 and block 10 the modes give: or 14, and 8, inverted 5, replace 10, xor 6.
        ASSERT_EQ(Pixel(300 + x, 100 + y), m.expected(y, x))
            << "mode " << m.mode << " screen " << y << " block " << x;
      }
    }
  }
}

TEST_F(GraphicsTest, PutImageAcceptsABlockEndingOnTheLastColumn) {
  const ImageBlock block = EncodeBlock(7, 10, [](int, int) { return 13; });
  // 633 + 7 - 1 = 639 and 470 + 10 - 1 = 479, so the block fills the bottom right corner exactly.
  PutImage(633, 470, block, kPutReplace);
  EXPECT_EQ(Pixel(633, 470), 13);
  EXPECT_EQ(Pixel(639, 479), 13);
  EXPECT_EQ(Pixel(632, 470), 0);
}

TEST_F(GraphicsTest, GetImageWritesTheLayoutWithZeroPaddingAndPutImageRestoresIt) {
  PaintPattern();
  const struct {
    // The widths lie on both sides of a byte boundary (1, 7, 8, 9), and the areas include the
    // whole screen and its last corner.
    int x, y, width, height;
  } areas[] = {{0, 0, 7, 10},     {3, 5, 100, 20}, {1, 1, 350, 350}, {0, 0, 640, 480},
               {633, 470, 7, 10}, {17, 9, 1, 1},   {8, 8, 8, 3},     {11, 30, 9, 4}};
  for (const auto& a : areas) {
    SCOPED_TRACE(testing::Message() << a.width << " x " << a.height << " at " << a.x << "," << a.y);
    // The pattern is needed afresh for each area, since the check of the area before cleared the
    // screen.
    PaintPattern();
    ImageBlock block = AllocateImage(ImageWordCount(a.width, a.height));
    // The corners in the other order name the same rectangle.
    GetImage(a.x + a.width - 1, a.y + a.height - 1, a.x, a.y, block);
    // EncodeBlock leaves the bits past the width at zero, so comparing whole words also checks the
    // padding that GetImage writes.
    const ImageBlock expected =
        EncodeBlock(a.width, a.height, [&](int x, int y) { return Pattern(a.x + x, a.y + y); });
    ASSERT_EQ(block.words, expected.words);

    ClearScreen();
    PutImage(a.x, a.y, block, kPutReplace);
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        // The block goes back to where it was taken from, so inside pixels must equal the pattern
        // at their own screen position, and the rest must stay cleared.
        const bool inside = x >= a.x && x < a.x + a.width && y >= a.y && y < a.y + a.height;
        ASSERT_EQ(Pixel(x, y), inside ? Pattern(x, y) : 0) << x << "," << y;
      }
    }
  }
}

TEST_F(GraphicsTest, GetImageNeedsExactlyTheLayoutsWordCountAndTouchesNoMore) {
  PaintPattern();
  ImageBlock exact = AllocateImage(2 + 2 * 10 * 13);  // 100 x 10: strips of 13 bytes
  // Both corners belong to the area: columns 0..99 and rows 0..9 make 100 x 10.
  GetImage(0, 0, 99, 9, exact);
  EXPECT_EQ(exact.words[0], 100);
  EXPECT_EQ(exact.words[1], 10);

  ImageBlock larger = AllocateImage(2 + 2 * 10 * 13 + 5);
  // A marker value in every word shows which ones GetImage leaves alone. It needs 262 of these
  // 267.
  std::fill(larger.words.begin(), larger.words.end(), 0xABCD);
  GetImage(0, 0, 99, 9, larger);
  EXPECT_TRUE(std::equal(exact.words.begin(), exact.words.end(), larger.words.begin()));
  EXPECT_EQ(larger.words.back(), 0xABCD);
}

TEST_F(GraphicsTest, AllocateImageGivesZeroWordsAndReleaseImageFreesThem) {
  ImageBlock block = AllocateImage(31000);
  ASSERT_EQ(block.words.size(), 31000u);
  EXPECT_TRUE(std::all_of(block.words.begin(), block.words.end(), [](auto w) { return w == 0; }));
  ReleaseImage(block);
  EXPECT_TRUE(block.words.empty());
  // Zero capacity shows that the storage itself was given up; a vector that is merely cleared may
  // be empty and still keep it.
  EXPECT_EQ(block.words.capacity(), 0u);
  ReleaseImage(block);  // a block that holds nothing is left alone
  EXPECT_TRUE(block.words.empty());
  EXPECT_TRUE(AllocateImage(0).words.empty());
}

}  // namespace
}  // namespace vexa::test
