// The machine's drawing services at full speed (no emulated time): the fills, puts and gets
// the programs' screens are made of, a colour fade, and turning the screen into a
// frame. Each reports the screen bytes it touches per second.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "machine/emulated_time.h"
#include "machine/machine.h"
#include "machine/render.h"
#include "machine/services.h"

namespace vexa {
namespace {

constexpr int kBlockSide = 350;

void PrepareGraphicsScreen() {
  SetSpeed(Speed::kMax);
  TheMachine() = Machine{};
  SetGraphicsMode();
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      TheMachine().graphics.pixels[y * kScreenWidth + x] = static_cast<std::uint8_t>((x ^ y) & 15);
    }
  }
}

void BM_FillBoxWholeScreen(benchmark::State& state) {
  PrepareGraphicsScreen();
  int attribute = 0;
  for (auto _ : state) {
    FillBox(0, 0, 639, 479, attribute);
    attribute = (attribute + 1) & 15;
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kScreenWidth * kScreenHeight);
}
BENCHMARK(BM_FillBoxWholeScreen);

void BM_PutImage350(benchmark::State& state) {
  PrepareGraphicsScreen();
  ImageBlock block = AllocateImage(ImageWordCount(kBlockSide, kBlockSide));
  GetImage(0, 0, kBlockSide - 1, kBlockSide - 1, block);
  for (auto _ : state) {
    PutImage(145, 65, block, kPutReplace);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBlockSide * kBlockSide);
}
BENCHMARK(BM_PutImage350);

void BM_GetImage350(benchmark::State& state) {
  PrepareGraphicsScreen();
  ImageBlock block = AllocateImage(ImageWordCount(kBlockSide, kBlockSide));
  for (auto _ : state) {
    GetImage(1, 1, kBlockSide, kBlockSide, block);
    benchmark::DoNotOptimize(block.words.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBlockSide * kBlockSide);
}
BENCHMARK(BM_GetImage350);

// Sixty steps of three registers, as the panel fade-in does them.
void BM_RegisterFade60(benchmark::State& state) {
  PrepareGraphicsScreen();
  for (auto _ : state) {
    for (int i = 1; i <= 60; ++i) {
      SetPalette(11, i * 65536);
      SetPalette(3, std::max(i - 30, 1) * 65536);
      SetPalette(1, std::max(i - 45, 1) * 65536);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 180);
}
BENCHMARK(BM_RegisterFade60);

void BM_RenderGraphicsScreen(benchmark::State& state) {
  PrepareGraphicsScreen();
  RgbImage frame;
  for (auto _ : state) {
    RenderScreen(TheMachine(), frame);
    benchmark::DoNotOptimize(frame.pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kScreenWidth * kScreenHeight * 4);
}
BENCHMARK(BM_RenderGraphicsScreen);

}  // namespace
}  // namespace vexa
