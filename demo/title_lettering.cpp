// The title lettering: two lines of glyph lettering, each cross-faded in through
// registers 6 and 14 and swept by a beam; then the panel fades out and the whole
// background pulses red once. Colour values given to SetPalette here are red alone.
#include "demo/title_lettering.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "demo/demo.h"
#include "demo/panel_shade.h"
#include "demo/texts.h"
#include "kit/glyph_text.h"
#include "machine/services.h"

namespace vexa::demo {
namespace {

constexpr int kGlyphPitch = 6;
constexpr int kBeamsPerColumn = 10;
constexpr int kFirstBeamRow = 100;
constexpr int kLastBeamRow = 111;
// The short busy wait that keeps each white beam on the screen for a moment.
constexpr int kBeamBusyCount = 100;

// Lettered as the kit letters, the lines' glyphs are the table's own.
constexpr bool LettersAsThemselves(std::string_view line) {
  for (const char c : line) {
    if (!LettersAsItself(static_cast<unsigned char>(c))) return false;
  }
  return true;
}
static_assert(LettersAsThemselves(kLetteringLine1) && LettersAsThemselves(kLetteringLine2));

// The line appears bright red on black tiles and ends dark on bright red tiles,
// drawn again at every step; a pause, then the beam.
void LetterLine(std::string_view line) {
  SetPalette(6, 1);
  SetPalette(14, 60);
  for (int c = 1; c <= 60; ++c) {
    SetPalette(6, c);
    SetPalette(14, 61 - c);
    PutGlyphLine(line, kLetteringLeft, kLetteringTop);
  }
  Pause(1);
  SweepBeam(static_cast<int>(line.size()));
}

}  // namespace

// Each word is lettered as the kit letters, character k (from 0) of the line at
// x0 + 6 k; the blanks between words are left as the screen shows them.
void PutGlyphLine(std::string_view text, int x0, int y0) {
  for (std::size_t k = 0; k < text.size();) {
    if (text[k] == ' ') {
      ++k;
      continue;
    }
    const std::size_t end = std::min(text.find(' ', k), text.size());
    LetterGlyphs(text.substr(k, end - k), static_cast<float>(y0),
                 static_cast<float>(x0 + kGlyphPitch * (static_cast<int>(k) - 1)));
    k = end;
  }
}

void SweepBeam(int characterCount) {
  int e = kFirstBeamRow - 1;
  const int lastColumn = kLetteringLeft + kGlyphPitch * characterCount;
  for (int x = kLetteringLeft; x <= lastColumn; ++x) {
    for (int beam = 0; beam < kBeamsPerColumn; ++beam) {
      e = e + 1;
      if (e > kLastBeamRow) e = kFirstBeamRow;
      DrawLine(kLetteringLeft, kLetteringTop, x, e, 15);
      BusyCount(kBeamBusyCount);
      DrawLine(kLetteringLeft, kLetteringTop, x, e, 0);
    }
  }
}

void PlayTitleLettering() {
  LetterLine(kLetteringLine1);
  LetterLine(kLetteringLine2);
  Pause(1);

  for (std::int16_t c = 60; c >= 1; --c) ShadePanel(c);
  ClearScreen();
  RestoreDefaultColors();

  for (int c = 1; c <= 60; ++c) SetPalette(0, c);
  for (int c = 60; c >= 1; --c) SetPalette(0, c);
}

}  // namespace vexa::demo
