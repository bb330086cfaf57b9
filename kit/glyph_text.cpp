// Lettering in the kit's font. The glyphs carry attribute 6 as paper and 14 as ink,
// so the colours asked for go into those two registers, not into the pixels.
#include "kit/glyph_text.h"

#include <cstddef>

#include "kit/color_register.h"
#include "kit/glyph_table.h"
#include "machine/services.h"

namespace vexa {
namespace {

constexpr std::int16_t kPaperAttribute = 6;
constexpr std::int16_t kInkAttribute = 14;

// Only a-z change; every other byte stays as it is.
unsigned char UpperCase(unsigned char c) {
  return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// The characters the engine letters. "?" has a glyph in the table but is not among them.
bool IsLettered(unsigned char c) {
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

}  // namespace

void DrawGlyphText(const std::string& text, const float& top, const float& left,
                   const float& /*reserved*/, const std::int16_t& paperRed,
                   const std::int16_t& paperGreen, const std::int16_t& paperBlue,
                   const std::int16_t& inkRed, const std::int16_t& inkGreen,
                   const std::int16_t& inkBlue) {
  SetColorRegister(kPaperAttribute, paperRed, paperGreen, paperBlue);
  SetColorRegister(kInkAttribute, inkRed, inkGreen, inkBlue);

  // The counter and the positions are single precision, as the callers' geometry is.
  const float count = static_cast<float>(text.size());
  for (float i = 1; i <= count; i = i + 1) {
    const unsigned char c =
        UpperCase(static_cast<unsigned char>(text[static_cast<std::size_t>(i) - 1]));
    if (!IsLettered(c)) continue;  // the slot keeps whatever the screen shows there
    const float x = left + 6 * i;
    PutImage(x, top, Glyph(c), kPutReplace);
  }
}

}  // namespace vexa
