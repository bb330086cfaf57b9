// Sixel frames: only the bands that changed, each on whole cell rows, drawn by an
// independent decoder as the picture within the format's percent rounding.
#include "host/terminal/sixel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/host/terminal/image_tools.h"
#include "tests/host/terminal/terminal_model.h"

namespace vexa::test {
namespace {

// One index everywhere, so a single Set to another index is the only change in the picture. The
// sixteen colours all differ, so a wrong register shows up as a wrong colour.
IndexedPicture Flat(int width, int height, std::uint8_t index) {
  IndexedPicture picture{.width = width, .height = height};
  picture.pixels.assign(static_cast<std::size_t>(width * height), index);
  for (std::size_t n = 0; n < 16; ++n) {
    picture.palette[n] = {static_cast<std::uint8_t>(n * 16), static_cast<std::uint8_t>(n * 8),
                          static_cast<std::uint8_t>(255 - n * 16)};
  }
  return picture;
}

void Set(IndexedPicture& picture, int x, int y, std::uint8_t index) {
  picture.pixels[static_cast<std::size_t>(y * picture.width + x)] = index;
}

// What a decoder should give back for the band. The bottom row is not part of it: {13, 39} gives
// 26 rows.
RgbImage Rendered(const IndexedPicture& picture, SixelBand band) {
  RgbImage image{picture.width, band.bottom - band.top, {}};
  for (int y = band.top; y < band.bottom; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const Rgb& rgb =
          picture.palette[picture.pixels[static_cast<std::size_t>(y * picture.width + x)]];
      image.pixels.insert(image.pixels.end(), {rgb.red, rgb.green, rgb.blue});
    }
  }
  return image;
}

TEST(SixelBands, OnlyTheCellRowsThatChangedAreSent) {
  const IndexedPicture before = Flat(640, 480, 1);
  // Each case starts from a fresh copy of `before`, so changes do not add up from one line to the
  // next.
  const auto changed = [&](std::initializer_list<std::pair<int, int>> pixels) {
    IndexedPicture after = before;
    for (const auto& [x, y] : pixels) Set(after, x, y, 9);
    return ChangedSixelBands(&before, after, 13);
  };
  using Bands = std::vector<SixelBand>;
  // With no earlier picture everything is one band, not one for each cell row.
  EXPECT_EQ(ChangedSixelBands(nullptr, before, 13), (Bands{{0, 480}}));
  EXPECT_EQ(changed({}), Bands{});
  EXPECT_EQ(changed({{0, 0}}), (Bands{{0, 13}}));
  // Row 25 is the last of cell row 1 (13 to 25), and row 26 in the next case is the first of cell
  // row 2.
  EXPECT_EQ(changed({{639, 25}}), (Bands{{13, 26}}));
  EXPECT_EQ(changed({{5, 26}}), (Bands{{26, 39}}));
  // Adjacent cell rows make one band; rows apart, two.
  EXPECT_EQ(changed({{1, 20}, {1, 30}}), (Bands{{13, 39}}));
  // 20 / 13 is 1 and 60 / 13 is 4; the unchanged cell rows 2 and 3 between them keep the bands
  // apart.
  EXPECT_EQ(changed({{1, 20}, {1, 60}}), (Bands{{13, 26}, {52, 65}}));
  // The last cell row is cut off at the picture's bottom edge.
  EXPECT_EQ(changed({{1, 479}}), (Bands{{468, 480}}));
  // Another size or other colours: everything.
  IndexedPicture recoloured = before;
  // No pixel uses register 3, yet a changed palette alone is enough to send the whole picture.
  recoloured.palette[3] = {1, 2, 3};
  EXPECT_EQ(ChangedSixelBands(&before, recoloured, 13), (Bands{{0, 480}}));
  EXPECT_EQ(ChangedSixelBands(&before, Flat(624, 468, 1), 13), (Bands{{0, 468}}));
}

TEST(SixelImages, ABandDecodesToItsPixelsWithinThePercentRounding) {
  if (!ImageToolsPresent())
    GTEST_SKIP() << "sixel2png or convert missing (libsixel-bin, imagemagick)";
  IndexedPicture picture = Flat(640, 480, 0);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      // Runs of every length, every colour, rows that differ within each six.
      Set(picture, x, y, static_cast<std::uint8_t>((x / (1 + y % 9) + y) % 16));
    }
  }
  // Besides the whole picture: a band starting off a multiple of six, one of exactly two sixes at
  // the bottom edge, and a single row that fills only part of a six.
  for (const SixelBand band :
       {SixelBand{0, 480}, SixelBand{13, 39}, SixelBand{468, 480}, SixelBand{100, 101}}) {
    std::string out;
    AppendSixelImage(picture, band, out);
    const auto decoded = DecodeSixel(out);
    ASSERT_TRUE(decoded.has_value()) << "sixel2png failed on band " << band.top;
    const PictureDifference difference = Difference(*decoded, Rendered(picture, band));
    // A wrong size gives -1, which would pass the upper limit below, so it is ruled out first.
    EXPECT_GE(difference.largest, 0)
        << "band " << band.top << ": decoded " << decoded->width << " x " << decoded->height;
    // Percentages step by 2.55: a component may come back one level off.
    EXPECT_LE(difference.largest, 1) << "band " << band.top;
  }
}

TEST(SixelImages, RunsAreCountedAndOnlyTheBandsColoursDefined) {
  // Register 2 is (32, 16, 223), which is 12.5, 6.3 and 87.5 percent and is written as 13, 6 and
  // 87. A sixel with all six pixels set is 63 + 63 = 126, the character ~.
  IndexedPicture picture = Flat(640, 480, 2);
  std::string out;
  AppendSixelImage(picture, {0, 6}, out);
  // One colour, defined once, 640 full sixels as one run.
  EXPECT_EQ(out, "\x1bP9;1q\"1;1;640;6#2;2;13;6;87#2!640~\x1b\\");
}

TEST(SixelFrames, TheFirstFrameIsWholeThenOnlyWhatChangedAtItsCellRow) {
  IndexedPicture picture = Flat(640, 480, 1);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x)
      Set(picture, x, y, static_cast<std::uint8_t>((x / 4 + y / 3) % 3));
  }
  SixelFrameEncoder encoder;
  std::string first;
  encoder.Encode(picture, 1, 1, 13, first);
  // 480 / 13 rounds up to 37 rows, and one more is needed below the picture, hence 38.
  TerminalModel terminal(107, 38, 13);
  terminal.Feed(first);
  ASSERT_EQ(terminal.images.size(), 1u);
  EXPECT_EQ(terminal.images[0].row, 1);
  EXPECT_EQ(SixelRasterSize(terminal.images[0].data).height, 480);
  EXPECT_EQ(terminal.scrolls, 0) << "a 640 x 480 picture of 13-pixel rows fits 38 rows";

  // The encoder keeps the picture it sent last, so encoding it again gives no bytes at all.
  std::string same;
  encoder.Encode(picture, 1, 1, 13, same);
  EXPECT_EQ(same, "");

  Set(picture, 300, 200, 7);  // cell row 15 (0-based), pixels 195..208
  Set(picture, 10, 479, 7);   // the last cell row, pixels 468..480
  // The origin moves to row 2, column 3 here, and still only the changed bands are sent. They land
  // at 2 + 200 / 13 = 17 and 2 + 479 / 13 = 38.
  std::string next;
  encoder.Encode(picture, 2, 3, 13, next);
  terminal.Feed(next);
  ASSERT_EQ(terminal.images.size(), 3u);
  EXPECT_EQ(terminal.images[1].row, 2 + 15);
  EXPECT_EQ(terminal.images[1].column, 3);
  EXPECT_EQ(SixelRasterSize(terminal.images[1].data).height, 13);
  EXPECT_EQ(terminal.images[2].row, 2 + 36);
  EXPECT_EQ(SixelRasterSize(terminal.images[2].data).height, 12);
  EXPECT_LT(next.size(), first.size() / 10);

  // Forgotten (after a clear): whole again.
  encoder.Forget();
  // The picture is the same as at the last Encode, so without Forget this would stay empty.
  std::string again;
  encoder.Encode(picture, 1, 1, 13, again);
  terminal.Feed(again);
  ASSERT_EQ(terminal.images.size(), 4u);
  EXPECT_EQ(SixelRasterSize(terminal.images[3].data).height, 480);
}

TEST(SixelRows, APictureLeavesTheRowBelowItFree) {
  EXPECT_EQ(SixelRowsCovered(480, 13), 37);
  EXPECT_EQ(SixelRowsNeeded(480, 13), 38);
  // 480 / 16 is exactly 30, and even then one row more is needed.
  EXPECT_EQ(SixelRowsCovered(480, 16), 30);
  EXPECT_EQ(SixelRowsNeeded(480, 16), 31);
}

}  // namespace
}  // namespace vexa::test
