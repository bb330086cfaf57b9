/*
 * Fixes the colours handed to DrawGlyphText: 0, 0, 41 behind 63, 63, 63.
 */
#include "finder/lettering.h"

#include "kit/glyph_text.h"

namespace vexa::finder {

void Letter(const std::string& text, float top, float left) {
  DrawGlyphText(text, top, left, 0, 0, 0, 41, 63, 63, 63);
}

}  // namespace vexa::finder
