// The 8 x 16 character shapes, from the console font embedded at build time.
#include <cstdint>
#include <span>

#include "machine/cp437.h"
#include "machine/failure.h"
#include "machine/services.h"

namespace vexa {

extern const std::span<const std::uint8_t> kConsoleFontFile;

namespace {

// A PSF1 font: magic 0x36 0x04, a mode byte, the bytes per glyph, then the glyphs.
constexpr std::size_t kHeaderBytes = 4;
constexpr std::size_t kGlyphBytes = 16;
constexpr std::size_t kFontBytes = 256 * kGlyphBytes;

std::span<const std::uint8_t, kFontBytes> CheckedFont() {
  const std::span<const std::uint8_t> file = kConsoleFontFile;
  if (file.size() < kHeaderBytes + kFontBytes || file[0] != 0x36 || file[1] != 0x04 ||
      file[3] != kGlyphBytes) {
    Refuse("the embedded console font is not an 8 x 16 font of 256 characters");
  }
  return file.subspan(kHeaderBytes).first<kFontBytes>();
}

}  // namespace

std::span<const std::uint8_t, 4096> VgaFont8x16() {
  static const std::span<const std::uint8_t, kFontBytes> font = CheckedFont();
  return font;
}

}  // namespace vexa
