/*
 * Gives the kit's tests a font with known pictures and checks the screen against the same designs.
 * SetUp turns the design rows into image blocks and loads them into the glyph table, while
 * GlyphAttribute works out the expected pixels from the rows directly, so a mistake in packing the
 * planes shows up as a mismatch. The pixel helpers read and fill the settled machine's graphics
 * screen, which SetUp has reset and put in graphics mode first.
 */
#include "tests/kit/kit_fixture.h"

#include <algorithm>
#include <map>

#include "kit/glyph_table.h"
#include "machine/emulated_time.h"
#include "machine/machine.h"
#include "machine/services.h"
#include "tests/support/glyph_designs.h"
#include "tests/support/run_state.h"

namespace vexa::test {
namespace {

// Built on first use and kept for the whole run, so the references DesignOf hands out stay valid.
const std::map<char, GlyphDesign>& Designs() {
  static const std::map<char, GlyphDesign> designs = [] {
    std::map<char, GlyphDesign> byCharacter;
    for (const Design& design : kFinderFont) byCharacter[design.character] = design.rows;
    return byCharacter;
  }();
  return designs;
}

constexpr int kPaper = 6;
constexpr int kInk = 14;

// A row's four plane bytes packed into two words: plane 0 low, plane 1 high, then 2 and 3.
void AppendRow(ImageBlock& block, std::uint8_t p0, std::uint8_t p1, std::uint8_t p2,
               std::uint8_t p3) {
  block.words.push_back(static_cast<std::uint16_t>(p0 | p1 << 8));
  block.words.push_back(static_cast<std::uint16_t>(p2 | p3 << 8));
}

// Loaded for characters without a design. Its attribute 9 is neither paper nor ink, so a test
// notices if such a glyph is drawn.
ImageBlock MakeDecoyBlock() {
  ImageBlock block{{7, 10}};
  for (int row = 0; row < 10; ++row) AppendRow(block, 0xFF, 0x00, 0x00, 0xFF);  // attribute 9
  return block;
}

}  // namespace

// Throws std::out_of_range for a character without a design; ask HasDesign first when unsure.
const GlyphDesign& DesignOf(char character) {
  return Designs().at(character);
}

bool HasDesign(char character) {
  return Designs().contains(character);
}

ImageBlock MakeGlyphBlock(const GlyphDesign& design) {
  // Paper is planes 1 and 2; ink adds plane 3. Column c of the cell is bit 7 - c,
  // so the design's column 1 (its bit 4) lands on bit 6.
  constexpr std::uint8_t kBeyondWidth = 0x01;
  ImageBlock block{{7, 10}};
  for (int row = 0; row < 10; ++row) {
    const bool designRow = row >= 1 && row <= 8;
    // Design bit 4 moves to bit 6, column 1 of the cell. A row of 0x04 becomes 0x10, which is
    // column 3, the tip of the "A".
    const std::uint8_t ink = designRow ? static_cast<std::uint8_t>(design[row - 1] << 2) : 0;
    AppendRow(block, kBeyondWidth, 0xFF, 0xFF, ink | kBeyondWidth);
  }
  return block;
}

int GlyphAttribute(char character, int column, int row) {
  // The border is paper for any character, so the design is looked up only for the inner 5 by 8
  // cells.
  if (row < 1 || row > 8 || column < 1 || column > 5) return kPaper;
  const int bit = 5 - column;
  return (DesignOf(character)[row - 1] >> bit & 1) != 0 ? kInk : kPaper;
}

int ScreenPixel(int x, int y) {
  return SettledMachine().graphics.pixels[y * kScreenWidth + x];
}

void FillScreen(int attribute) {
  std::ranges::fill(SettledMachine().graphics.pixels, static_cast<std::uint8_t>(attribute));
}

::testing::AssertionResult ShowsGlyph(char character, int x, int y) {
  // Stops at the first wrong pixel and reports its screen position. The cell must lie wholly on
  // the screen, as ScreenPixel does not check its coordinates.
  for (int row = 0; row < 10; ++row) {
    for (int column = 0; column < 7; ++column) {
      const int expected = GlyphAttribute(character, column, row);
      const int actual = ScreenPixel(x + column, y + row);
      if (actual != expected) {
        return ::testing::AssertionFailure()
               << "glyph '" << character << "' at (" << x << ", " << y << "): pixel (" << x + column
               << ", " << y + row << ") is " << actual << ", expected " << expected;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

void KitTest::SetUp() {
  ResetRunState();
  SetGraphicsMode();
  // Counts in an int because an unsigned char could never reach 256; the slot is cast back to
  // unsigned since char may be signed.
  for (int c = 0; c < 256; ++c) {
    const char character = static_cast<char>(c);
    SetGlyph(static_cast<unsigned char>(c),
             HasDesign(character) ? MakeGlyphBlock(DesignOf(character)) : MakeDecoyBlock());
  }
}

void KitTest::TearDown() {
  ResetRunState();
}

}  // namespace vexa::test
