// The window kit's heaviest calls: a full line of glyph text and the finder's main window.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/glyph_table.h"
#include "kit/glyph_text.h"
#include "kit/window.h"
#include "machine/emulated_time.h"
#include "machine/machine.h"
#include "machine/services.h"

namespace vexa {
namespace {

void FreshScreen() {
  SetSpeed(Speed::kMax);
  SettledMachine() = Machine{};
  SetGraphicsMode();
}

// Every slot gets a 7 x 10 block of paper with one ink column: what is drawn does
// not change what drawing costs.
void LoadFont() {
  ImageBlock glyph{{7, 10}};
  for (int row = 0; row < 10; ++row) glyph.words.insert(glyph.words.end(), {0xFF01, 0x11FF});
  for (int c = 0; c < 256; ++c) SetGlyph(static_cast<unsigned char>(c), glyph);
}

// The longest line that fits at left 2: 105 characters.
std::string FullLine() {
  std::string line = "CENTRAL OFFICE 555-0142, RIVERTON - NORTH EXCHANGE 7, SWITCH 2B, ";
  while (line.size() < 105) line += "LINE 9. ";
  line.resize(105);
  return line;
}

// A full line lettered and on the screen: looking at the machine draws what the
// lettering held back, so every glyph is drawn in every iteration.
void BM_DrawGlyphTextFullLine(benchmark::State& state) {
  FreshScreen();
  LoadFont();
  const std::string line = FullLine();
  const float top = 100, left = 2, reserved = 0;
  const std::int16_t paper = 0, ink = 63;
  for (auto _ : state) {
    DrawGlyphText(line, top, left, reserved, paper, paper, paper, ink, ink, ink);
    benchmark::DoNotOptimize(SettledMachine().graphics.pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 105);
}
BENCHMARK(BM_DrawGlyphTextFullLine);

// Its peer: the same 105 glyphs put one PutImage at a time, as lettering used to.
void BM_PutImageFullLine(benchmark::State& state) {
  FreshScreen();
  LoadFont();
  const std::string line = FullLine();
  for (auto _ : state) {
    for (std::size_t i = 0; i < line.size(); ++i) {
      PutImage(2 + 6 * static_cast<double>(i + 1), 100, Glyph(static_cast<unsigned char>(line[i])),
               kPutReplace);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 105);
}
BENCHMARK(BM_PutImageFullLine);

// Lines lettered over one another on one row, nobody looking: a listing's bottom
// row, where only what is seen in the end is drawn.
void BM_DrawGlyphTextOverAndOver(benchmark::State& state) {
  FreshScreen();
  LoadFont();
  const std::string line = "JRCTNJ01DS2  201-200  JERSEY CITY, NJ";
  const float top = 452, left = 2, reserved = 0;
  const std::int16_t paper = 0, ink = 63;
  for (auto _ : state) {
    DrawGlyphText(line, top, left, reserved, paper, paper, paper, ink, ink, ink);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(SettledMachine().graphics.pixels.data());
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(line.size()));
}
BENCHMARK(BM_DrawGlyphTextOverAndOver);

// The same row as a search fills it: records of many lengths, each copied into the
// one string the listing reuses and lettered over the one before, nobody looking.
void BM_DrawGlyphTextListingBottomRow(benchmark::State& state) {
  FreshScreen();
  LoadFont();
  static constexpr const char* kCities[] = {"JERSEY CITY, NJ", "FORT LEE, NJ",
                                            "PARAMUS, NJ",     "HASBROUCK HTS, NJ",
                                            "BERGENFIELD, NJ", "NORTH ARLINGTON - LYNDHURST, NJ",
                                            "RYE, NY"};
  std::vector<std::string> records;
  for (int n = 0; n < 64; ++n) {
    records.push_back("JRCTNJ01DS" + std::to_string(n % 10) + "  201-" + std::to_string(200 + n) +
                      "  " + kCities[n % 7]);
  }
  std::string shown;
  const float top = 452, left = 2, reserved = 0;
  const std::int16_t paper = 0, blue = 41, ink = 63;
  std::size_t next = 0;
  std::int64_t characters = 0;
  for (auto _ : state) {
    const std::string& record = records[next++ % records.size()];
    shown.assign(record);
    characters += static_cast<std::int64_t>(shown.size());
    DrawGlyphText(shown, top, left, reserved, paper, paper, blue, ink, ink, ink);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(SettledMachine().graphics.pixels.data());
  state.SetItemsProcessed(characters);
}
BENCHMARK(BM_DrawGlyphTextListingBottomRow);

void BM_DrawMainWindow(benchmark::State& state) {
  FreshScreen();
  const float top = 1, left = 1, height = 465, width = 635, border = 3;
  const float frame = 7, light = 15, dark = 8, client = 1;
  for (auto _ : state) {
    DrawWindow(top, left, height, width, border, frame, light, dark, client);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawMainWindow);

}  // namespace
}  // namespace vexa
