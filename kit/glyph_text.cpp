// Lettering in the kit's font. The glyphs carry attribute 6 as paper and 14 as ink,
// so the colours asked for go into those two registers, not into the pixels.
#include "kit/glyph_text.h"

#include <cstddef>
#include <cstdint>

#include "kit/color_register.h"
#include "kit/glyph_table.h"
#include "machine/services.h"

namespace vexa {
namespace {

constexpr std::int16_t kPaperAttribute = 6;
constexpr std::int16_t kInkAttribute = 14;
constexpr float kPitch = 6;

// Only a-z change; every other byte stays as it is.
unsigned char UpperCase(unsigned char c) {
  return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// The characters the engine letters. "?" has a glyph in the table but is not among them.
bool IsLettered(unsigned char c) {
  return LettersAsItself(c);
}

// The glyph table's revision the machine letters with.
constinit std::uint64_t handedOver = ~std::uint64_t{0};

// The machine letters with the glyph table as the engine reads it: a-z as their
// capitals, characters outside the set as nothing.
[[gnu::noinline]] void HandGlyphsOver(std::uint64_t revision) {
  CharacterImages images{};
  for (int code = 0; code < 256; ++code) {
    const unsigned char c = UpperCase(static_cast<unsigned char>(code));
    images[static_cast<std::size_t>(code)] = IsLettered(c) ? &Glyph(c) : nullptr;
  }
  SetCharacterImages(images);
  handedOver = revision;
}

// Handed over again whenever the table has changed since: a compare for every line.
void HandGlyphsToTheMachine() {
  const std::uint64_t revision = GlyphTableRevision();
  if (revision != handedOver) HandGlyphsOver(revision);
}

}  // namespace

void DrawGlyphText(const std::string& text, const float& top, const float& left,
                   const float& /*reserved*/, const std::int16_t& paperRed,
                   const std::int16_t& paperGreen, const std::int16_t& paperBlue,
                   const std::int16_t& inkRed, const std::int16_t& inkGreen,
                   const std::int16_t& inkBlue) {
  SetColorRegister(kPaperAttribute, paperRed, paperGreen, paperBlue);
  SetColorRegister(kInkAttribute, inkRed, inkGreen, inkBlue);
  LetterGlyphs(text, top, left);
}

// Character i (from 1) at left + 6 i, in single precision; a character without a
// glyph leaves its slot as the screen shows it.
void LetterGlyphs(std::string_view text, float top, float left) {
  HandGlyphsToTheMachine();
  PutCharacterImages(text, top, left, kPitch);
}

}  // namespace vexa
