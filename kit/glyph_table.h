// The kit's 7 x 10 font: one image block per character, loaded by each program
// from its asset tables and reached by character.
#pragma once

#include <cstdint>

#include "machine/services.h"

namespace vexa {

inline constexpr int kGlyphWords = 22;

// The glyph slot of a character (empty until the program loads it).
const ImageBlock& Glyph(unsigned char character);
void SetGlyph(unsigned char character, ImageBlock block);

// Counts the changes to the table, so that lettering knows when to hand the
// glyphs to the machine again.
std::uint64_t GlyphTableRevision();

}  // namespace vexa
