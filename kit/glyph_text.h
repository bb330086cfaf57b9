// Lettering in the kit's 7 x 10 font (glyph_table.h), put glyph by glyph on the
// graphics screen in two colours it sets itself.
//
// Like every drawing routine of the kit, it takes its arguments by const reference, in
// the types the programs keep them in: the position as single-precision numbers, the
// colours as 16-bit integers. That is the kit's contract: the programs' geometry is
// single precision and their colour components 16-bit, and a caller hands over its own
// variables unconverted (the demo keeps its windows as floats and its components as
// std::int16_t). A literal or a value of another type still works, through a converted
// temporary.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vexa {

// The characters the kit letters with their own glyphs: capitals, digits, blank and
// - ! . , \ (a-z take the capitals' glyphs; every other character draws nothing).
constexpr bool LettersAsItself(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '-':
    case '!':
    case '.':
    case ',':
    case ' ':
    case '\\':
      return true;
    default:
      return false;
  }
}

// Letters `text` in the kit's font: character i (from 1) at (left + 6 i, top),
// paper in colour register 6 and ink in register 14, which it loads first.
void DrawGlyphText(const std::string& text, const float& top, const float& left,
                   const float& reserved, const std::int16_t& paperRed,
                   const std::int16_t& paperGreen, const std::int16_t& paperBlue,
                   const std::int16_t& inkRed, const std::int16_t& inkGreen,
                   const std::int16_t& inkBlue);

// The lettering of DrawGlyphText without its colours: `text` in the kit's font,
// character i (from 1) at (left + 6 i, top), in whatever registers 6 and 14 hold.
// The window menu and the demo's title letter this way.
void LetterGlyphs(std::string_view text, float top, float left);

}  // namespace vexa
