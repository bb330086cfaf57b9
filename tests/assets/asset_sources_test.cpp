// The asset-table generator's pieces: reading text art and packing pictures into
// image-block words and table text.
#include "tools/gen/asset_sources.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/gen/table_writer.h"

namespace vexa {
namespace {

// Tests two halves of the asset-table generator. Text held in each test is written to a scratch
// file and read back as a pixel grid or a set of glyph designs, with malformed sources expected to
// throw. The encoder and formatter tests need no files: they build grids or words in memory and
// compare the result with words, bytes or text worked out by hand. The file-based tests share one
// fixture, whose folder is made on the first write and removed after each test.
class SourceFileTest : public ::testing::Test {
 protected:
  // A source file of this text, in a folder of this test process alone.
  std::filesystem::path Write(const std::string& text) {
    std::filesystem::create_directories(folder_);
    const auto file = folder_ / (std::to_string(files_++) + ".txt");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a reader opens the file. Binary mode keeps the line feeds as given.
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

 private:
  std::filesystem::path folder_ =
      std::filesystem::temp_directory_path() / ("vexa_asset_sources_" + std::to_string(getpid()));
  // Numbers the files, so a second Write in one test does not overwrite the first.
  int files_ = 0;
};

TEST_F(SourceFileTest, TextArtMapsCharactersThroughTheLegend) {
  const PixelGrid grid = ReadTextArt(
      Write("# a comment\nsize 3 2\nlegend . 0\nlegend # 15\nlegend x 9\npixels\n.#x\nx#.\n"));
  EXPECT_EQ(grid.width, 3);
  EXPECT_EQ(grid.height, 2);
  EXPECT_EQ(grid.attributes, (std::vector<int>{0, 15, 9, 9, 15, 0}));
}

struct BadArt {
  // Becomes the test name's suffix, so it must be unique and hold only letters and digits.
  const char* name;
  const char* text;
  const char* complaint;  // part of the message, with the line it names
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in BadArt's namespace;
// without it a failure would show the struct's raw bytes.
void PrintTo(const BadArt& art, std::ostream* out) {
  *out << art.name;
}

class TextArtFaultTest : public SourceFileTest, public ::testing::WithParamInterface<BadArt> {};

TEST_P(TextArtFaultTest, NamesTheLineAndTheFault) {
  const auto file = Write(GetParam().text);
  try {
    ReadTextArt(file);
    FAIL() << "accepted";
  } catch (const std::runtime_error& failure) {
    // Only a fragment is sought, because the message may also carry the scratch file's path, which
    // changes with the process.
    EXPECT_NE(std::string(failure.what()).find(GetParam().complaint), std::string::npos)
        << failure.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, TextArtFaultTest,
    ::testing::Values(
        BadArt{"LongRow", "size 2 1\nlegend . 0\npixels\n...\n", ":4: a pixel row holds 2"},
        BadArt{"UnknownCharacter", "size 2 1\nlegend . 0\npixels\n.#\n",
               ":4: \"#\" is not in the legend"},
        BadArt{"MissingRow", "size 2 2\nlegend . 0\npixels\n..\n", "pixel row 2 is missing"},
        BadArt{"AttributeOutOfRange", "size 2 1\nlegend . 16\n",
               ":2: an attribute must be a number"},
        BadArt{"LegendTwice", "size 2 1\nlegend . 1\nlegend . 2\n",
               ":3: \".\" is in the legend twice"},
        BadArt{"NoSize", "legend . 0\npixels\n", "the size must come before the pixels"},
        BadArt{"ExtraRow", "size 1 1\nlegend . 0\npixels\n.\n.\n", ":5: text after the last"}),
    [](const ::testing::TestParamInfo<BadArt>& info) { return std::string(info.param.name); });

TEST_F(SourceFileTest, GlyphDesignsKeepTheirRowsAndRefuseWideRows) {
  const auto designs =
      ReadGlyphDesigns(Write("A 04 0A 11 11 1F 11 11 11\nspace 00 00 00 00 00 00 00 00\n"));
  ASSERT_EQ(designs.size(), 2u);
  EXPECT_EQ(designs.at("A"), (GlyphDesign{0x04, 0x0A, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}));
  // A design row is five pixels wide, so 1F is the largest value and 20 sets a sixth bit. The next
  // case fails for having three rows, not eight.
  EXPECT_THROW(ReadGlyphDesigns(Write("B 20 00 00 00 00 00 00 00\n")), std::runtime_error);
  EXPECT_THROW(ReadGlyphDesigns(Write("C 00 00 00\n")), std::runtime_error);
}

TEST(TableWriter, GlyphOfAIsEncodedRowByRowInPlanes) {
  const GlyphDesign a{0x04, 0x0A, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11};
  const std::vector<std::uint16_t> words = EncodeImageBlock(GlyphGrid(a), 15);
  // Each of the 10 rows takes one byte in each of four planes: 40 bytes, or 20 words, after the
  // width and height. The seven pixels leave bit 0 as padding, which attribute 15 sets in every
  // plane.
  ASSERT_EQ(words.size(), 22u);
  EXPECT_EQ(FormatAssetTable(words),
            "&H0007,&H000A,&HFF01,&H01FF,&HFF01,&H11FF,&HFF01,&H29FF\n"
            "&HFF01,&H45FF,&HFF01,&H45FF,&HFF01,&H7DFF,&HFF01,&H45FF\n"
            "&HFF01,&H45FF,&HFF01,&H45FF,&HFF01,&H01FF\n");
}

// A 100-wide row takes 13 bytes per plane; the last byte holds pixels 96-99 in its
// top four bits and the padding attribute's bits below them.
TEST(TableWriter, WideRowsFillThirteenBytesPerPlane) {
  PixelGrid row{100, 1, std::vector<int>(100, 0)};
  row.At(0, 0) = 1;   // plane 0, first byte, bit 7
  row.At(99, 0) = 8;  // plane 3, thirteenth byte, bit 4
  row.At(50, 0) = 6;  // planes 1 and 2, seventh byte, bit 5
  const std::vector<std::uint16_t> words = EncodeImageBlock(row, 2);
  ASSERT_EQ(words.size(), 2u + 26u);
  std::vector<std::uint8_t> bytes;
  // Skips the width and height words, then splits each word low byte first.
  for (std::size_t i = 2; i < words.size(); ++i) {
    bytes.push_back(words[i] & 0xFF);
    bytes.push_back(words[i] >> 8);
  }
  // Plane p starts at byte 13p, so pixel 50 (byte 6, bit 5) lands at 19 and 32.
  std::vector<std::uint8_t> expected(52, 0);
  expected[0] = 0x80;
  expected[12] = 0x00;       // plane 0 padding: attribute 2 has no plane 0 bit
  expected[13 + 12] = 0x0F;  // plane 1 padding
  expected[13 + 6] = expected[26 + 6] = 0x20;
  expected[39 + 12] = 0x10;
  EXPECT_EQ(bytes, expected);
}

TEST(TableWriter, LastLineHoldsTheRemainder) {
  // Eight words fill a line, so the ninth shows the break; small values show the zero padding.
  const std::vector<std::uint16_t> nine{0, 1, 0xABCD, 3, 4, 5, 6, 0x8000, 0xFFFF};
  EXPECT_EQ(FormatAssetTable(nine),
            "&H0000,&H0001,&HABCD,&H0003,&H0004,&H0005,&H0006,&H8000\n&HFFFF\n");
  EXPECT_EQ(FormatAssetTable({0x0007, 0x000A}), "&H0007,&H000A\n");
}

}  // namespace
}  // namespace vexa
