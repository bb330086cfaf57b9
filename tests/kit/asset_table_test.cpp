// Reading image blocks out of asset-table text through the one forward-only position.
#include "kit/asset_table.h"

#include <cstdint>
#include <string>
#include <vector>

#include "machine/failure.h"
#include "machine/services.h"
#include "tests/kit/kit_fixture.h"

namespace vexa::test {
namespace {

using AssetTableTest = KitTest;

// The first table is the font's "A" (three lines, the last of six items); the second a
// 2 x 1 block. Line ends mix LF and CR LF, and the text ends without one.
const std::string kTwoTables =
    "&H0007,&H000A,&HFF01,&H01FF,&HFF01,&H11FF,&HFF01,&H29FF\n"
    "&HFF01,&H45FF,&HFF01,&H45FF,&HFF01,&H7DFF,&HFF01,&H45FF\r\n"
    "&HFF01,&H45FF,&HFF01,&H45FF,&HFF01,&H01FF\n"
    "&H0002,&H0001,&H8000,&HFFFF";

TEST_F(AssetTableTest, ReadsTablesInStoredOrder) {
  UseAssetTables(kTwoTables);
  ImageBlock glyph = ReadAssetTable(22);
  EXPECT_EQ(glyph.words, MakeGlyphBlock(DesignOf('A')).words);
  // Giving a block back does not move the position: the next table follows the first.
  ReleaseImage(glyph);
  const ImageBlock second = ReadAssetTable(4);
  EXPECT_EQ(second.words, (std::vector<std::uint16_t>{0x0002, 0x0001, 0x8000, 0xFFFF}));
  EXPECT_THROW(ReadAssetWord(), Refusal);
}

TEST_F(AssetTableTest, StartsAgainAtTheFirstItemOfNewText) {
  UseAssetTables("&H0001,&H0002\n");
  EXPECT_EQ(ReadAssetWord(), 0x0001);
  UseAssetTables("&H00AB\n&HCDEF\n");
  EXPECT_EQ(ReadAssetWord(), 0x00AB);
  EXPECT_EQ(ReadAssetWord(), 0xCDEF);
  EXPECT_THROW(ReadAssetWord(), Refusal);  // a final line end holds no further item
}

struct BadText {
  const char* name;
  std::string text;
  int wordsBefore;        // read fine before the refusal
  std::string complaint;  // part of the message
};

class AssetTableRefusalTest : public KitTest, public ::testing::WithParamInterface<BadText> {};

TEST_P(AssetTableRefusalTest, RefusesAtTheFaultyItem) {
  const BadText& c = GetParam();
  UseAssetTables(c.text);
  for (int i = 0; i < c.wordsBefore; ++i) ReadAssetWord();
  try {
    ReadAssetWord();
    FAIL() << "no refusal";
  } catch (const Refusal& refusal) {
    EXPECT_NE(std::string(refusal.what()).find(c.complaint), std::string::npos) << refusal.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, AssetTableRefusalTest,
    ::testing::Values(
        BadText{"Empty", "", 0, "ran out after 0 words"},
        BadText{"RunsOutAfterTwo", "&H0001,&H0002", 2, "ran out after 2 words"},
        BadText{"NotAHexDigit", "&H0001,&H12G4", 1, "line 1 item 2: malformed item \"&H12G4\""},
        BadText{"LowerCaseMarker", "&H0001\n&h0002", 1, "line 2 item 1: malformed item \"&h0002\""},
        BadText{"LowerCaseDigits", "&Habcd", 0, "malformed item \"&Habcd\""},
        BadText{"ThreeDigits", "&H001,&H0002", 0, "malformed item \"&H001\""},
        BadText{"FiveDigits", "&H00012", 0, "malformed item \"&H00012\""},
        BadText{"BlankBeforeAnItem", "&H0001, &H0002", 1, "malformed item \" &H0002\""},
        BadText{"EmptyItem", "&H0001,,&H0002", 1, "line 1 item 2: malformed item \"\""},
        BadText{"EmptyLine", "&H0001\n\n&H0002", 1, "line 2 item 1: malformed item \"\""},
        BadText{"CarriageReturnAlone", "&H0001\r&H0002", 0, "carriage return without line feed"},
        BadText{"ControlBytesShownEscaped", "&H0001,&H\x01\x7F\xFF", 1,
                "line 1 item 2: malformed item \"&H\\x01\\x7F\\xFF\" (expected"}),
    [](const ::testing::TestParamInfo<BadText>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vexa::test
