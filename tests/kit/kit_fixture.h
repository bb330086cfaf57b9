// A fresh graphics screen and a loaded font for the kit's tests.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "machine/image_block.h"

namespace vexa::test {

// The 5 x 8 design of a glyph: rows 1-8, bit 4 of a row is column 1, bit 0 column 5.
using GlyphDesign = std::array<std::uint8_t, 8>;

// The design of one of the 43 font characters (A-Z ! . ? , - space \ 1-9 0).
const GlyphDesign& DesignOf(char character);
bool HasDesign(char character);

// A 7 x 10 block, attribute 6 around the design and 14 for its ink. The bit beyond
// the width is set in every plane, as the font's tables store it.
ImageBlock MakeGlyphBlock(const GlyphDesign& design);

// The attribute the glyph of `character` shows at column 0-6, row 0-9 of its cell.
int GlyphAttribute(char character, int column, int row);

int ScreenPixel(int x, int y);
void FillScreen(int attribute);

// Whether the 7 x 10 cell at (x, y) shows the glyph of `character`.
::testing::AssertionResult ShowsGlyph(char character, int x, int y);

// Starts from a fresh run state (tests/support/run_state.h) on the graphics screen
// and loads the font into the glyph table. Every slot without a design holds a solid attribute 9
// block, so that a character drawn from the wrong slot shows.
class KitTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

inline constexpr int kDecoyAttribute = 9;

}  // namespace vexa::test
