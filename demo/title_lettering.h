// The pieces of the title lettering scene.
#pragma once

#include <string_view>

namespace vexa::demo {

// The lettering's top-left corner, where every beam starts.
inline constexpr int kLetteringLeft = 255;
inline constexpr int kLetteringTop = 100;

// Puts the glyph of each character at (x0 + 6 k, y0); a space puts nothing. The
// line holds capitals, digits and the kit's signs (LettersAsItself, glyph_text.h).
void PutGlyphLine(std::string_view text, int x0, int y0);

// A flickering white beam swept across a line of n characters: ten beams for
// each column up to the right edge of the last glyph cell, each flashed white and
// drawn again in black. The beams' end row walks 100, 101, ..., 111, 100, ...
// from one beam to the next.
void SweepBeam(int characterCount);

}  // namespace vexa::demo
