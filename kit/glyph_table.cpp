// The font's image blocks, one slot per character code, shared by the whole program.
#include "kit/glyph_table.h"

#include <array>

namespace vexa {

ImageBlock& Glyph(unsigned char character) {
  static std::array<ImageBlock, 256> glyphs;
  return glyphs[character];
}

}  // namespace vexa
