// The font's image blocks, one slot per character code, shared by the whole program.
#include "kit/glyph_table.h"

#include <array>

namespace vexa {
namespace {

std::array<ImageBlock, 256>& TheGlyphTable() {
  static std::array<ImageBlock, 256> glyphs;
  return glyphs;
}

}  // namespace

ImageBlock& Glyph(unsigned char character) {
  return TheGlyphTable()[character];
}

}  // namespace vexa
