// The readable sources of the asset tables (assets/src): the glyph designs, the
// pictures as text art, and one list per program naming its tables in stored order.
// Every reader throws std::runtime_error naming the file and line of a fault.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tools/gen/pixel_grid.h"

namespace vexa {

// A glyph's 5 x 8 design: rows 1-8, bit 4 (0x10) is column 1, bit 0 column 5.
using GlyphDesign = std::array<std::uint8_t, 8>;

inline constexpr int kGlyphWidth = 7;
inline constexpr int kGlyphHeight = 10;
inline constexpr int kGlyphPaper = 6;
inline constexpr int kGlyphInk = 14;

// glyphs.txt: lines "<name> <8 hex rows>"; the name is one character or "space".
std::map<std::string, GlyphDesign> ReadGlyphDesigns(const std::filesystem::path& file);

// The 7 x 10 cell of a design: paper everywhere, ink where the design has a bit.
PixelGrid GlyphGrid(const GlyphDesign& design);

// A picture in text art: "size <w> <h>", "legend <character> <attribute>" lines,
// then "pixels" followed by h lines of exactly w legend characters. "#" starts a
// comment line (outside the pixel rows).
PixelGrid ReadTextArt(const std::filesystem::path& file);

struct TableEntry {
  enum class Kind { kGlyph, kPicture };
  Kind kind;
  std::string name;
};

// <program>.tables: lines "glyphs <name>..." and "picture <name>", in stored order.
std::vector<TableEntry> ReadTableList(const std::filesystem::path& file);

}  // namespace vexa
