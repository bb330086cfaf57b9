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

namespace glyph_detail {
inline std::uint64_t revision = 0;  // SetGlyph counts its changes here
}  // namespace glyph_detail

// Counts the changes to the table, so that lettering knows when to hand the
// glyphs to the machine again (it asks before every line).
inline std::uint64_t GlyphTableRevision() {
  return glyph_detail::revision;
}

}  // namespace vexa
