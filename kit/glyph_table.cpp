// The font's image blocks, one slot per character code, shared by the whole program.
#include "kit/glyph_table.h"

#include <array>
#include <utility>

namespace vexa {
namespace {

struct GlyphTable {
  std::array<ImageBlock, 256> glyphs;
};

GlyphTable& TheGlyphTable() {
  static GlyphTable table;
  return table;
}

}  // namespace

const ImageBlock& Glyph(unsigned char character) {
  return TheGlyphTable().glyphs[character];
}

void SetGlyph(unsigned char character, ImageBlock block) {
  GlyphTable& table = TheGlyphTable();
  table.glyphs[character] = std::move(block);
  ++glyph_detail::revision;
}

}  // namespace vexa
