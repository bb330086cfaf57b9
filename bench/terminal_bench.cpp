// The terminal host's encoders on the finder's listing screen (the golden of 45
// matches): the time to make one frame in each mode, and its bytes (counter
// bytes_per_frame), which the link must carry. A frame must be made well within
// the 33 ms of the host's 30 frames a second.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "host/terminal/half_blocks.h"
#include "host/terminal/kitty_graphics.h"
#include "host/terminal/sixel.h"
#include "host/terminal/terminal_layout.h"
#include "host/terminal/text_screen.h"
#include "tests/support/golden.h"

namespace vexa {
namespace {

IndexedPicture Golden(const char* name) {
  std::ifstream in(std::string(VEXA_GOLDEN_DIR) + "/" + name, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const test::DecodedPng png = test::DecodePng(bytes);
  IndexedPicture picture{png.width, png.height, png.pixels, {}};
  for (std::size_t n = 0; n < 16; ++n) {
    picture.palette[n] = {png.palette[3 * n], png.palette[3 * n + 1], png.palette[3 * n + 2]};
  }
  return picture;
}

const IndexedPicture& Listing() {
  static const IndexedPicture listing = Golden("finder/listing-45-matches.png");
  return listing;
}

void BM_KittyFrameOfTheListing(benchmark::State& state) {
  KittyFrameEncoder encoder;
  std::string out;
  for (auto _ : state) {
    out.clear();
    encoder.Encode(Listing(), 1, 1, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes_per_frame"] = static_cast<double>(out.size());
}
BENCHMARK(BM_KittyFrameOfTheListing);

void BM_SixelFrameOfTheListing(benchmark::State& state) {
  std::string out;
  for (auto _ : state) {
    out.clear();
    AppendSixelImage(Listing(), {0, 480}, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes_per_frame"] = static_cast<double>(out.size());
}
BENCHMARK(BM_SixelFrameOfTheListing);

// The listing's bottom two text rows (32 pixels) drawn anew, as a search's last
// match does: the bands of 13-pixel cells that hold them.
void BM_SixelBandOfTwoTextRows(benchmark::State& state) {
  IndexedPicture changed = Listing();
  for (int y = 448; y < 480; ++y) {
    for (int x = 0; x < 320; ++x) {
      auto& pixel = changed.pixels[static_cast<std::size_t>(y * 640 + x)];
      pixel = static_cast<std::uint8_t>(pixel == 1 ? 15 : 1);
    }
  }
  SixelFrameEncoder encoder;
  std::string out;
  encoder.Encode(Listing(), 1, 1, 13, out);
  bool flip = false;
  for (auto _ : state) {
    out.clear();
    encoder.Encode(flip ? Listing() : changed, 1, 1, 13, out);
    flip = !flip;
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes_per_frame"] = static_cast<double>(out.size());
}
BENCHMARK(BM_SixelBandOfTwoTextRows);

void BM_HalfBlocksOfTheListingAt160x60(benchmark::State& state) {
  const ScreenPlan plan = PlanScreen(ScreenMode::kGraphics, TerminalMode::kBlocks, {160, 60});
  IndexedPicture small;
  HalfBlockEncoder encoder;
  std::string out;
  for (auto _ : state) {
    out.clear();
    ScaleNearest(Listing(), plan.picture.width, plan.picture.height, small);
    encoder.Forget();
    encoder.Encode(small, plan, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes_per_frame"] = static_cast<double>(out.size());
}
BENCHMARK(BM_HalfBlocksOfTheListingAt160x60);

// A full text screen: 2000 cells of text in two colours.
void BM_TextScreenWhole(benchmark::State& state) {
  TextScreen screen;
  for (std::size_t i = 0; i < screen.cells.size(); ++i) {
    screen.cells[i] = {static_cast<std::uint8_t>('A' + i % 26),
                       static_cast<std::uint8_t>(i % 80 < 40 ? 0x07 : 0x1F)};
  }
  const Palette palette = Listing().palette;
  const ScreenPlan plan = PlanScreen(ScreenMode::kText, TerminalMode::kText, {80, 25});
  TextScreenEncoder encoder;
  std::string out;
  for (auto _ : state) {
    out.clear();
    encoder.Forget();
    encoder.Encode(screen, palette, std::nullopt, plan, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes_per_frame"] = static_cast<double>(out.size());
}
BENCHMARK(BM_TextScreenWhole);

}  // namespace
}  // namespace vexa
