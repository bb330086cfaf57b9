// The font's image blocks, one slot per character code, shared by the whole program.
#include "kit/glyph_table.h"

#include <array>
#include <utility>

namespace vexa {
namespace {

struct GlyphTable {
  std::array<ImageBlock, 256> glyphs;
  std::uint64_t revision = 0;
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
  ++table.revision;
}

std::uint64_t GlyphTableRevision() {
  return TheGlyphTable().revision;
}

}  // namespace vexa
