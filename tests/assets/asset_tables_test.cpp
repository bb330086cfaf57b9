// The asset tables compiled into both programs: their text form, the glyphs against
// their designs, and the attributes each picture may use.
#include "assets/asset_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kit/asset_table.h"
#include "kit/image_decode.h"
#include "machine/image_block.h"
#include "tests/support/glyph_designs.h"

namespace vexa {
namespace {

using test::Design;
using test::kFinderFont;

constexpr int kFinderGlyphs = 43;
constexpr std::string_view kDemoGlyphOrder = "ABCDEFGHIJKLMNOPQRSTUVWXYZ!.?,-\\";

// How one table lies in the text: its first two items (width, height), its lines and
// the items on its last line.
struct TableShape {
  int words;
  const char* header;
  std::size_t lines;
  std::size_t lastLineItems;
};
constexpr TableShape kGlyph{22, "&H0007,&H000A,", 3, 6};
constexpr TableShape kPanel{2602, "&H0064,&H0064,", 326, 2};
constexpr TableShape kChip{702, "&H0032,&H0032,", 88, 6};

const char* const kFinderPictures[] = {"panel", "i286", "i386", "i486"};

struct ProgramTables {
  const char* name;
  std::string_view text;
  int glyphs;
  std::vector<TableShape> pictures;
};

std::vector<ProgramTables> BothPrograms() {
  return {{"vexwin", VexwinAssetTables(), kFinderGlyphs, {kPanel, kChip, kChip, kChip}},
          {"vexdemo", VexdemoAssetTables(), 32, {kPanel}}};
}

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

bool IsItem(std::string_view item) {
  if (item.size() != 6 || !item.starts_with("&H")) return false;
  for (char c : item.substr(2)) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

// The items of a line, or none when the line is not "&HXXXX" items joined by commas.
std::vector<std::string_view> Items(std::string_view line) {
  std::vector<std::string_view> items;
  for (std::size_t start = 0;;) {
    const std::size_t comma = line.find(',', start);
    items.push_back(line.substr(start, comma - start));
    if (!IsItem(items.back())) return {};
    if (comma == std::string_view::npos) return items;
    start = comma + 1;
  }
}

// Both tables open with the glyph of A: its size (7 x 10), then its rows in planes.
TEST(AssetTablesText, FontBeginsWithTheGlyphOfA) {
  for (const ProgramTables& program : BothPrograms()) {
    EXPECT_TRUE(
        program.text.starts_with("&H0007,&H000A,&HFF01,&H01FF,&HFF01,&H11FF,&HFF01,&H29FF\n"))
        << program.name;
  }
}

// Every table starts on a new line, fills lines of 8 items and ends with a line of
// the remainder.
TEST(AssetTablesText, EveryTableFillsItsOwnLinesOfEightItems) {
  for (const ProgramTables& program : BothPrograms()) {
    SCOPED_TRACE(program.name);
    ASSERT_TRUE(program.text.ends_with('\n'));
    EXPECT_EQ(program.text.find('\r'), std::string_view::npos);
    std::vector<TableShape> tables(program.glyphs, kGlyph);
    tables.insert(tables.end(), program.pictures.begin(), program.pictures.end());

    const std::vector<std::string_view> lines = Lines(program.text);
    std::size_t line = 0;
    for (std::size_t table = 0; table < tables.size(); ++table) {
      const TableShape& shape = tables[table];
      ASSERT_LE(line + shape.lines, lines.size()) << "table " << table;
      EXPECT_TRUE(lines[line].starts_with(shape.header))
          << "table " << table << ": " << lines[line];
      for (std::size_t i = 0; i < shape.lines; ++i, ++line) {
        const std::size_t expected = i + 1 < shape.lines ? 8 : shape.lastLineItems;
        ASSERT_EQ(Items(lines[line]).size(), expected)
            << "table " << table << " line " << i + 1 << ": " << lines[line];
      }
    }
    EXPECT_EQ(line, lines.size()) << "lines after the last table";
  }
}

TEST(AssetTablesText, TotalWordCounts) {
  const int finderWords = 43 * 22 + 2602 + 3 * 702;
  const int demoWords = 32 * 22 + 2602;
  int counted[2] = {0, 0};
  const std::string_view texts[2] = {VexwinAssetTables(), VexdemoAssetTables()};
  for (int i = 0; i < 2; ++i) {
    for (std::string_view line : Lines(texts[i]))
      counted[i] += static_cast<int>(Items(line).size());
  }
  EXPECT_EQ(counted[0], finderWords);
  EXPECT_EQ(counted[1], demoWords);
}

// The blocks of a program's tables, read as the program reads them.
struct LoadedTables {
  std::vector<ImageBlock> glyphs;
  std::vector<ImageBlock> pictures;
};

LoadedTables Load(const ProgramTables& program) {
  UseAssetTables(program.text);
  LoadedTables loaded;
  for (int i = 0; i < program.glyphs; ++i) loaded.glyphs.push_back(ReadAssetTable(kGlyph.words));
  for (const TableShape& picture : program.pictures) {
    loaded.pictures.push_back(ReadAssetTable(picture.words));
  }
  return loaded;
}

TEST(AssetTablesGlyphs, FinderGlyphsAreTheirDesignsFramedInPaper) {
  const LoadedTables finder = Load(BothPrograms()[0]);
  for (int i = 0; i < kFinderGlyphs; ++i) {
    const Design& design = kFinderFont[i];
    const ImageBlock& glyph = finder.glyphs[i];
    SCOPED_TRACE(std::string("glyph '") + design.character + "'");
    ASSERT_EQ(ImageWidth(glyph), 7);
    ASSERT_EQ(ImageHeight(glyph), 10);
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 7; ++x) {
        const bool ink =
            y >= 1 && y <= 8 && x >= 1 && x <= 5 && (design.rows[y - 1] & (0x10 >> (x - 1)));
        EXPECT_EQ(ImagePixel(glyph, x, y), ink ? 14 : 6) << "x " << x << " y " << y;
      }
      // The eighth column, never drawn, is stored with every plane set.
      EXPECT_EQ(ImagePixel(glyph, 7, y), 15) << "padding of row " << y;
    }
  }
}

TEST(AssetTablesGlyphs, DemoCarriesTheFindersGlyphsAndPanel) {
  const LoadedTables finder = Load(BothPrograms()[0]);
  const LoadedTables demo = Load(BothPrograms()[1]);
  ASSERT_EQ(demo.glyphs.size(), kDemoGlyphOrder.size());
  for (std::size_t i = 0; i < kDemoGlyphOrder.size(); ++i) {
    int finderIndex = 0;
    while (kFinderFont[finderIndex].character != kDemoGlyphOrder[i]) ++finderIndex;
    EXPECT_EQ(demo.glyphs[i].words, finder.glyphs[finderIndex].words)
        << "glyph '" << kDemoGlyphOrder[i] << "'";
  }
  EXPECT_EQ(demo.pictures[0].words, finder.pictures[0].words) << "panel";
}

// A rectangle of a picture and the attributes it must show: all of `required`
// and nothing outside `allowed`.
struct PictureRegion {
  int picture;  // index into kFinderPictures
  int x1, y1, x2, y2;
  std::set<int> allowed;
  std::set<int> required;
};

const PictureRegion kRegions[] = {
    // panel: face, bevel and lettering in 1, 3 and 11 only, so that it can fade in.
    {0, 0, 0, 99, 99, {1, 3, 11}, {1, 3, 11}},
    {0, 4, 17, 95, 42, {1, 3, 11}, {1, 3, 11}},  // the outlined name
    {0, 4, 47, 95, 55, {1, 3, 11}, {11}},        // the small word
    // the chips: 0, 7, 8 and 15 only.
    {1, 0, 0, 49, 49, {0, 7, 8, 15}, {0, 7, 8, 15}},
    {2, 0, 0, 49, 49, {0, 7, 8, 15}, {0, 7, 8, 15}},
    {3, 0, 0, 49, 49, {0, 7, 8, 15}, {0, 7, 8, 15}},
    // i286: pins in 7 and 15 on the surround, lettering in 7 and 15 on the black face
    // (with a moulded dimple in 8).
    {1, 0, 0, 49, 3, {7, 8, 15}, {7, 8, 15}},
    {1, 0, 46, 49, 49, {7, 8, 15}, {7, 8, 15}},
    {1, 0, 4, 3, 45, {7, 8, 15}, {7, 8, 15}},
    {1, 46, 4, 49, 45, {7, 8, 15}, {7, 8, 15}},
    {1, 4, 4, 45, 45, {0, 7, 8, 15}, {0, 7, 15}},
    {1, 4, 4, 45, 4, {0}, {0}},  // the face's edges are black
    {1, 4, 45, 45, 45, {0}, {0}},
    {1, 4, 4, 4, 45, {0}, {0}},
    {1, 45, 4, 45, 45, {0}, {0}},
    // i386, i486: a 2-pixel margin in 8, the block in 7 carrying black figures.
    {2, 0, 0, 49, 1, {8}, {8}},
    {2, 0, 48, 49, 49, {8}, {8}},
    {2, 0, 0, 1, 49, {8}, {8}},
    {2, 48, 0, 49, 49, {8}, {8}},
    {2, 2, 2, 47, 3, {0}, {0}},
    {2, 2, 4, 47, 26, {0, 7}, {0, 7}},
    {2, 2, 27, 47, 47, {0, 7, 15}, {0, 7, 15}},
    {3, 0, 0, 49, 1, {8}, {8}},
    {3, 0, 48, 49, 49, {8}, {8}},
    {3, 0, 0, 1, 49, {8}, {8}},
    {3, 48, 0, 49, 49, {8}, {8}},
    {3, 2, 2, 47, 3, {0}, {0}},
    {3, 2, 4, 47, 26, {0, 7}, {0, 7}},
    {3, 2, 27, 47, 47, {0, 7, 15}, {0, 7, 15}},
};

TEST(AssetTablesPictures, EachRegionShowsItsAttributes) {
  const LoadedTables finder = Load(BothPrograms()[0]);
  const int sizes[] = {100, 50, 50, 50};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(ImageWidth(finder.pictures[i]), sizes[i]) << kFinderPictures[i];
    EXPECT_EQ(ImageHeight(finder.pictures[i]), sizes[i]) << kFinderPictures[i];
  }
  for (const PictureRegion& region : kRegions) {
    std::set<int> shown;
    for (int y = region.y1; y <= region.y2; ++y) {
      for (int x = region.x1; x <= region.x2; ++x) {
        shown.insert(ImagePixel(finder.pictures[region.picture], x, y));
      }
    }
    SCOPED_TRACE(::testing::Message()
                 << kFinderPictures[region.picture] << " (" << region.x1 << ", " << region.y1
                 << ")-(" << region.x2 << ", " << region.y2 << ")");
    for (int attribute : shown) EXPECT_TRUE(region.allowed.contains(attribute)) << attribute;
    for (int attribute : region.required) EXPECT_TRUE(shown.contains(attribute)) << attribute;
  }
}

// The panel's 4-pixel bevel: 11 along the top and left, 1 along the bottom and right,
// the two meeting on 45-degree lines in the top-right and bottom-left corners.
TEST(AssetTablesPictures, PanelBevelJoinsAtFortyFiveDegrees) {
  const ImageBlock panel = Load(BothPrograms()[0]).pictures[0];
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) {
      const int inset = std::min({x, y, 99 - x, 99 - y});
      if (inset >= 4) continue;
      const bool lightSide = (x == inset || y == inset) && (99 - x == inset || 99 - y == inset)
                                 ? x + y < 99
                                 : x == inset || y == inset;
      EXPECT_EQ(ImagePixel(panel, x, y), lightSide ? 11 : 1) << "x " << x << " y " << y;
    }
  }
}

}  // namespace
}  // namespace vexa
