// The machine's drawing services at full speed (no emulated time): the fills, puts and gets
// the programs' screens are made of, a colour fade, and turning the screen into a
// frame. Each reports the screen bytes it touches per second. Then the block scans of
// the search on each path this build and processor can take, over a block of the
// records as the reader holds one, beside the C library's memchr over the same block:
// bytes searched per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "machine/byte_scan.h"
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

// ---- The block scans.

constexpr std::size_t kScanBlock = 256 * 1024;

// A block of the records (data/lum.dat over and over), as the reader reads one,
// with the room behind it that the scans may read.
const std::string& RecordsBlock() {
  static const std::string block = [] {
    std::ifstream in(VEXA_RECORDS_FILE, std::ios::binary);
    const std::string records{std::istreambuf_iterator<char>(in), {}};
    std::string bytes;
    while (!records.empty() && bytes.size() < kScanBlock) bytes += records;
    bytes.resize(kScanBlock);
    bytes.append(kScanSlack + 64, 'E');
    return bytes;
  }();
  return block;
}

// Takes the path of the benchmark's argument; false (and the benchmark skipped) where
// this build or processor has not got it.
bool UsePathOf(benchmark::State& state) {
  const auto path = static_cast<ScanPath>(state.range(0));
  if (!CanScanWith(path)) {
    state.SkipWithError("this build or processor has not got the path");
    return false;
  }
  UseScanPath(path);
  state.SetLabel(ScanPathName(path));
  return true;
}

// The block searched as the reader searches it: the text, NULs and Ctrl-Zs in one
// pass, again from just past each find.
void BM_ScanBlockFor(benchmark::State& state, std::string_view text) {
  if (!UsePathOf(state)) return;
  const std::string& block = RecordsBlock();
  const char* const data = block.data();
  std::size_t finds = 0;
  for (auto _ : state) {
    for (const char* from = data; from <= data + kScanBlock - text.size();) {
      const Found found =
          FindTextOrNulOrEndOfText(from, data + kScanBlock - text.size(), data + kScanBlock, text);
      if (found.at == nullptr) break;
      ++finds;
      from = found.at + 1;
    }
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(finds);
  UseScanPath(DefaultScanPath());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kScanBlock));
}

// The block searched for NULs and Ctrl-Zs alone, as a block without a text is.
void BM_ScanBlockForNulOrEndOfText(benchmark::State& state) {
  if (!UsePathOf(state)) return;
  const std::string& block = RecordsBlock();
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindNulOrEndOfText(block.data(), block.data() + kScanBlock));
  }
  UseScanPath(DefaultScanPath());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kScanBlock));
}

// The peer: the C library's memchr over the same block for a byte it does not hold,
// one byte looked for where the scans look for three.
void BM_MemchrBlock(benchmark::State& state) {
  const std::string& block = RecordsBlock();
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::memchr(block.data(), 0, kScanBlock));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kScanBlock));
}

void EveryScanPath(benchmark::internal::Benchmark* benchmark) {
  for (const ScanPath path :
       {ScanPath::kAvx2, ScanPath::kSse2, ScanPath::kSimd128, ScanPath::kPortable}) {
    benchmark->Arg(static_cast<int>(path));
  }
}

BENCHMARK(BM_MemchrBlock);
BENCHMARK(BM_ScanBlockForNulOrEndOfText)->Apply(EveryScanPath);
BENCHMARK_CAPTURE(BM_ScanBlockFor, no_match, std::string_view("ZZZQQQ"))->Apply(EveryScanPath);
BENCHMARK_CAPTURE(BM_ScanBlockFor, once, std::string_view("QUARTZ HOLLOW"))->Apply(EveryScanPath);
BENCHMARK_CAPTURE(BM_ScanBlockFor, jersey_city, std::string_view("JERSEY CITY"))
    ->Apply(EveryScanPath);
BENCHMARK_CAPTURE(BM_ScanBlockFor, tenth, std::string_view(", CA"))->Apply(EveryScanPath);
BENCHMARK_CAPTURE(BM_ScanBlockFor, every_line, std::string_view("-"))->Apply(EveryScanPath);

}  // namespace
}  // namespace vexa
