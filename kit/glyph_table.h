// The kit's 7 x 10 font: one image block per character, loaded by each program
// from its asset tables and reached by character.
#pragma once

#include "machine/services.h"

namespace vexa {

inline constexpr int kGlyphWords = 22;

// The glyph slot of a character (empty until the program loads it).
ImageBlock& Glyph(unsigned char character);

}  // namespace vexa
