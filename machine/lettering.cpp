// Lettering with a program's own character images. The machine keeps each image
// expanded into rows of attributes, so putting one is a few row copies instead of
// a PutImage, and it may hold lettering back: while no time is charged, lettering
// put again and again on the same row of cells (a listing's bottom row) is only
// recorded, cell by cell, and drawn when anything can see the screen. Whoever
// looks at the pixels settles the machine first (SettledMachine(), lettering.h),
// so what anyone sees is, pixel for pixel, what drawing each call in turn would
// have left.
#include "machine/lettering.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "machine/emulated_time.h"
#include "machine/image_transfer.h"
#include "machine/machine.h"
#include "machine/services.h"
#include "machine/text_layer.h"

namespace vexa {
namespace {

constexpr int kPlanes = 4;
constexpr std::uint8_t kNoImage = 0;
// The most distinct images a typeface can have and still be put the fast way:
// an image is named by one byte, 0 meaning none.
constexpr std::size_t kMostImages = 255;
// Positions beyond this are not exact in single precision any more.
constexpr float kExactLimit = 1 << 20;
// The longest text the fast way takes; longer texts take the plain way.
constexpr std::size_t kLongestFastText = 1 << 16;
// Cells of a row, with room for the cell after the last and for 16-byte steps.
constexpr std::size_t kRowCells = kScreenWidth + 32;

// A program's character images as the machine keeps them.
struct Typeface {
  CharacterImages blocks{};                    // as the program gave them, for the plain way
  std::array<std::uint8_t, 256> image{};       // per character: kNoImage or 1 + its index
  std::array<std::uint8_t, 256> wellFormed{};  // per character: its image can be put
  // Which characters have an image, as two nibble tables for each half of the
  // character codes: character c is in the set when
  // low[c >> 7][c & 15] & high[c >> 7][(c >> 4) & 15] is not 0.
  alignas(16) std::array<std::array<std::uint8_t, 16>, 2> low{};
  alignas(16) std::array<std::array<std::uint8_t, 16>, 2> high{};
  // Image n at (n - 1) * stride * height, row by row, each row padded to `stride`
  // bytes: at least eight, so that a row can be loaded as one word.
  std::vector<std::uint8_t> attributes;
  int width = 0;
  int height = 0;
  int stride = 0;
  bool uniform = true;  // every well-formed image has the same size
  bool allWellFormed = true;
  InkBoxes ink{};  // per character: its ink in its cell, for the text layer
};

// Whose pixels the columns a cell shares with the cell before it show.
enum Head : std::uint8_t { kUntouched = 0, kOwn = 1, kLeft = 2 };

// Where a call puts its cells, as it gives the place.
struct Place {
  float top = 0;
  float left = 0;
  float pitch = 0;
  friend bool operator==(const Place&, const Place&) = default;
};

// Lettering held back on one row of cells: cell i (from 1) at (left + pitch i, top).
struct HeldRow {
  bool holding = false;
  Place place;  // the row's place as the calls give it
  int top = 0;
  int left = 0;
  int pitch = 0;
  std::size_t imageCells = 0;  // the cells whose image lies wholly on the screen
  std::size_t firstCell = 0;   // the cells touched since the row was last drawn
  std::size_t lastCell = 0;
  // Per cell, as the calls applied so far left it: whether an image was put there
  // since the row was drawn (0 or 0xFF), the character whose image was put there
  // last, and who drew last in the columns the cell shares with the cell before it.
  alignas(16) std::array<std::uint8_t, kRowCells> drawn{};
  alignas(16) std::array<std::uint8_t, kRowCells> character{};
  alignas(16) std::array<std::uint8_t, kRowCells> head{};
  // What the calls since the row was drawn gave each of cells 1..saidCells, with an
  // image or without, as the last of them to reach the cell gave it.
  alignas(16) std::array<std::uint8_t, kRowCells> said{};
  std::size_t saidCells = 0;
  // The calls not applied yet, by the cells they end at: each put an image in
  // every one of its cells, 1..length, so `said` holds their characters. A call
  // makes the ones before it that end within it no matter, so bit e of `ends` is
  // set where a call not applied yet ends and none after it reached further; the
  // search's every line costs a copy into `said` and a few bit operations until the
  // row is drawn.
  std::array<std::uint64_t, kRowCells / 64 + 1> ends{};
};

// At namespace scope, so that reaching them costs no guard on every call (nothing
// letters before main). The row is constant-initialized; the typeface is wherever
// the library's vector is constexpr.
Typeface theTypeface;
constinit HeldRow theHeldRow{};

Typeface& TheTypeface() {
  return theTypeface;
}

HeldRow& TheHeldRow() {
  return theHeldRow;
}

bool WellFormed(const ImageBlock& block) {
  const auto& words = block.words;
  if (words.size() < 2 || words[0] == 0 || words[1] == 0) return false;
  return words.size() >= static_cast<std::size_t>(ImageWordCount(words[0], words[1]));
}

// The block's pixels as attributes, row by row, `stride` bytes a row.
void Expand(const ImageBlock& block, std::uint8_t* out, int stride) {
  const int width = block.words[0];
  const int height = block.words[1];
  const int strip = (width + 7) / 8;
  const std::uint16_t* data = block.words.data() + 2;
  for (int y = 0; y < height; ++y) {
    const std::uint16_t* row = data + y * 2 * strip;
    auto planeByte = [row](int index) {
      const std::uint16_t word = row[index / 2];
      return static_cast<std::uint8_t>(index % 2 == 0 ? word & 0xFF : word >> 8);
    };
    for (int x = 0; x < width; ++x) {
      int attribute = 0;
      for (int plane = 0; plane < kPlanes; ++plane) {
        if (planeByte(plane * strip + x / 8) & (0x80 >> (x % 8))) attribute |= 1 << plane;
      }
      out[y * stride + x] = static_cast<std::uint8_t>(attribute);
    }
  }
}

const std::uint8_t* ImagePixels(const Typeface& face, unsigned char character) {
  const std::uint8_t image = face.image[character];
  return face.attributes.data() +
         static_cast<std::size_t>(image - 1) * static_cast<std::size_t>(face.stride * face.height);
}

template <std::size_t kCount>
void CopyRows(std::uint8_t* target, const std::uint8_t* source, int rows, int stride) {
  for (int y = 0; y < rows; ++y) {
    std::memcpy(target, source, kCount);
    target += kScreenWidth;
    source += stride;
  }
}

// Copies columns [from, to) of a character's image to the screen with its column
// 0 at (x, top). The widths of the kit's glyph cells and of their shared column
// are copied inline.
void CopyColumns(std::uint8_t* screen, const Typeface& face, unsigned char character, int x,
                 int top, int from, int to) {
  const std::uint8_t* source = ImagePixels(face, character) + from;
  std::uint8_t* target = screen + top * kScreenWidth + x + from;
  switch (to - from) {
    case 7:
      CopyRows<7>(target, source, face.height, face.stride);
      return;
    case 1:
      CopyRows<1>(target, source, face.height, face.stride);
      return;
    default:
      for (int y = 0; y < face.height; ++y) {
        std::memcpy(target, source, static_cast<std::size_t>(to - from));
        target += kScreenWidth;
        source += face.stride;
      }
  }
}

// Copies a 7-column image as eight-byte words: the eighth byte of each row lands
// on the next cell's second column, which the next cell's own copy then covers.
template <int kRows>
void CopyCellAsWords(std::uint8_t* target, const std::uint8_t* source, int rows, int stride) {
  const int count = kRows > 0 ? kRows : rows;
  for (int y = 0; y < count; ++y) {
    std::uint64_t word;
    std::memcpy(&word, source, 8);
    std::memcpy(target, &word, 8);
    target += kScreenWidth;
    source += stride;
  }
}

// The call, put exactly as a PutImage of each character's block in turn: the way
// for everything the fast way does not take, refusals included.
bool Integral(float value) {
  return std::fabs(value) < kExactLimit && std::floor(value) == value;
}

// The text layer's cell of character i (from 1) of a call the plain way, at its
// rounded place: on the call's grid where its place is integral, else on a grid
// of its own. Only a cell wholly on the screen is lettered.
void LetterPlainCell(const Typeface& face, unsigned char c, std::size_t i, float top, float left,
                     float pitch, float x) {
  const ImageBlock* block = face.blocks[c];
  const bool drawn = block != nullptr;
  const int width = drawn ? block->words[0] : face.width;
  const int height = drawn ? block->words[1] : face.height;
  const int cellX = RoundHalfEven(x);
  const int cellY = RoundHalfEven(top);
  if (width < 1 || height < 1 || cellX < 0 || cellY < 0 || cellX + width > kScreenWidth ||
      cellY + height > kScreenHeight) {
    return;
  }
  if (Integral(top) && Integral(left) && Integral(pitch) && pitch >= 1) {
    const LetterGrid grid{cellY, static_cast<int>(left), static_cast<int>(pitch), width, height};
    LetterCells(grid, i, &c, 1, face.ink);
  } else {
    const int step = std::max(1, RoundHalfEven(pitch));
    LetterCells(LetterGrid{cellY, cellX - step, step, width, height}, 1, &c, 1, face.ink);
  }
}

void PutPlainly(const Typeface& face, std::string_view text, float top, float left, float pitch) {
  const float count = static_cast<float>(text.size());
  for (float i = 1; i <= count; i = i + 1) {
    const auto index = static_cast<std::size_t>(i);
    const auto c = static_cast<unsigned char>(text[index - 1]);
    const float x = left + pitch * i;
    const ImageBlock* block = face.blocks[c];
    if (block != nullptr) PutImageForLettering(x, top, *block);
    LetterPlainCell(face, c, index, top, left, pitch, x);
    if (block != nullptr) ChargePixelsCopied(std::int64_t{block->words[0]} * block->words[1]);
  }
}

// Where a call the fast way takes puts its cells, and up to which cell it draws.
struct FastCall {
  int top = 0;
  int left = 0;
  int pitch = 0;
  std::size_t cells = 0;  // the last cell that holds an image; 0: none
};

// Whether the call can be put the fast way: integral positions, every image it
// puts well formed and wholly on the graphics screen, cells that overlap at most
// their neighbours. Anything else, refusals above all, takes the plain way.
bool TakesTheFastWay(const Typeface& face, std::string_view text, float top, float left,
                     float pitch, FastCall& call) {
  if (!face.uniform || text.size() > kLongestFastText) return false;
  if (TheMachine().mode != ScreenMode::kGraphics) return false;
  if (!Integral(top) || !Integral(left) || !Integral(pitch)) return false;
  call.top = static_cast<int>(top);
  call.left = static_cast<int>(left);
  call.pitch = static_cast<int>(pitch);
  if (call.pitch < 1 || face.width > 2 * call.pitch || call.left < 0 || call.top < 0 ||
      call.top + face.height > kScreenHeight) {
    return false;
  }
  std::size_t last = text.size();
  while (last > 0 && face.image[static_cast<unsigned char>(text[last - 1])] == kNoImage) --last;
  call.cells = last;
  if (last == 0) return true;
  const std::int64_t lastX = call.left + std::int64_t{call.pitch} * static_cast<std::int64_t>(last);
  if (lastX + face.width > kScreenWidth) return false;
  if (face.allWellFormed) return true;
  for (std::size_t i = 0; i < last; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (face.image[c] != kNoImage && !face.wellFormed[c]) return false;
  }
  return true;
}

// The text layer's grid of a call the fast way.
LetterGrid GridOf(const Typeface& face, const FastCall& call) {
  return {call.top, call.left, call.pitch, face.width, face.height};
}

// Drawn image by image, each cell lettered in the text layer as it is drawn, with
// the emulated time of each image charged after it.
void DrawDirectly(const Typeface& face, std::string_view text, const FastCall& call) {
  std::uint8_t* screen = TheMachine().graphics.pixels.data();
  const std::int64_t pixels = std::int64_t{face.width} * face.height;
  const LetterGrid grid = GridOf(face, call);
  const std::size_t lettered = CellsOnScreen(grid, text.size());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  for (std::size_t i = 1; i <= std::max(call.cells, lettered); ++i) {
    const std::uint8_t c = bytes[i - 1];
    const bool drawn = i <= call.cells && face.image[c] != kNoImage;
    if (drawn)
      CopyColumns(screen, face, c, call.left + call.pitch * static_cast<int>(i), call.top, 0,
                  face.width);
    if (i <= lettered) LetterCells(grid, i, bytes + i - 1, 1, face.ink);
    if (drawn) ChargePixelsCopied(pixels);
  }
}

// What a call does to the held row: for each cell that gets an image, the image's
// character; and for the columns a cell shares with the one before, who drew them
// last. Within a call a cell is drawn after the cell before it, so a cell that
// gets an image owns them, and one that does not, after a cell that does, leaves
// them to that one. `text` holds the call's characters for cells 1..cells; the
// last cell gets an image. Returns the first cell that gets one.
std::size_t RecordCells(HeldRow& row, const Typeface& face, const std::uint8_t* text,
                        std::size_t cells);

// One cell at a time.
std::size_t RecordCellsPlainly(HeldRow& row, const Typeface& face, const std::uint8_t* text,
                               std::size_t cells) {
  std::size_t first = 0;
  bool before = false;  // the cell before gets an image
  for (std::size_t i = 1; i <= cells + 1; ++i) {
    const bool mine = i <= cells && face.image[text[i - 1]] != kNoImage;
    if (mine) {
      row.drawn[i] = 0xFF;
      row.character[i] = text[i - 1];
      row.head[i] = kOwn;
      if (first == 0) first = i;
    } else if (before) {
      row.head[i] = kLeft;
    }
    before = mine;
  }
  return first;
}

#if defined(__x86_64__)
// For the last, short step: the shuffle that moves the `left` characters at the
// end of the 16 bytes loaded before the text's end to the front, zeros behind.
constexpr std::array<std::array<std::uint8_t, 16>, 16> MakeTailShuffles() {
  std::array<std::array<std::uint8_t, 16>, 16> shuffles{};
  for (std::size_t left = 0; left < 16; ++left) {
    for (std::size_t k = 0; k < 16; ++k) {
      shuffles[left][k] = k < left ? static_cast<std::uint8_t>(k + 16 - left) : 0x80;
    }
  }
  return shuffles;
}
alignas(16) constexpr std::array<std::array<std::uint8_t, 16>, 16> kTailShuffles =
    MakeTailShuffles();

bool HasShuffles() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3");
}
const bool kShuffles = HasShuffles();

// The nibble-table lookup of RecordCellsSsse3 alone, sixteen characters at a time
// (the last sixteen overlapping the ones before), each sixteen copied to `out` once
// they all have images. `count` is 16 or more.
__attribute__((target("ssse3"))) std::size_t CopyImagedSsse3(const Typeface& face,
                                                             const std::uint8_t* text,
                                                             std::size_t count, std::uint8_t* out) {
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i low0 = _mm_load_si128(reinterpret_cast<const __m128i*>(face.low[0].data()));
  const __m128i low1 = _mm_load_si128(reinterpret_cast<const __m128i*>(face.low[1].data()));
  const __m128i high0 = _mm_load_si128(reinterpret_cast<const __m128i*>(face.high[0].data()));
  const __m128i high1 = _mm_load_si128(reinterpret_cast<const __m128i*>(face.high[1].data()));
  const __m128i zero = _mm_setzero_si128();
  std::size_t i = 0;
  for (;;) {
    const bool last = i + 16 >= count;
    // The last step ends with the text.
    const std::size_t at = last ? count - 16 : i;
    const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
    const __m128i lo = _mm_and_si128(chars, nibble);
    const __m128i hi = _mm_and_si128(_mm_srli_epi16(chars, 4), nibble);
    const __m128i in0 = _mm_and_si128(_mm_shuffle_epi8(low0, lo), _mm_shuffle_epi8(high0, hi));
    const __m128i in1 = _mm_and_si128(_mm_shuffle_epi8(low1, lo), _mm_shuffle_epi8(high1, hi));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(in0, in1), zero)) != 0) return i;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), chars);
    if (last) return count;
    i += 16;
  }
}

bool HasWideShuffles() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
const bool kWideShuffles = HasWideShuffles();

// The same, 32 characters at a time (the nibble tables in both halves of each
// register). `count` is 32 or more.
__attribute__((target("avx2"))) std::size_t CopyImagedAvx2(const Typeface& face,
                                                           const std::uint8_t* text,
                                                           std::size_t count, std::uint8_t* out) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i low0 = _mm256_broadcastsi128_si256(
      _mm_load_si128(reinterpret_cast<const __m128i*>(face.low[0].data())));
  const __m256i low1 = _mm256_broadcastsi128_si256(
      _mm_load_si128(reinterpret_cast<const __m128i*>(face.low[1].data())));
  const __m256i high0 = _mm256_broadcastsi128_si256(
      _mm_load_si128(reinterpret_cast<const __m128i*>(face.high[0].data())));
  const __m256i high1 = _mm256_broadcastsi128_si256(
      _mm_load_si128(reinterpret_cast<const __m128i*>(face.high[1].data())));
  const __m256i zero = _mm256_setzero_si256();
  std::size_t i = 0;
  for (;;) {
    const bool last = i + 32 >= count;
    const std::size_t at = last ? count - 32 : i;
    const __m256i chars = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at));
    const __m256i lo = _mm256_and_si256(chars, nibble);
    const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(chars, 4), nibble);
    const __m256i in0 =
        _mm256_and_si256(_mm256_shuffle_epi8(low0, lo), _mm256_shuffle_epi8(high0, hi));
    const __m256i in1 =
        _mm256_and_si256(_mm256_shuffle_epi8(low1, lo), _mm256_shuffle_epi8(high1, hi));
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_or_si256(in0, in1), zero)) != 0) return i;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + at), chars);
    if (last) return count;
    i += 32;
  }
}

// Sixteen cells at a time: whether a character has an image is looked up in the
// typeface's nibble tables with byte shuffles, and the cells are updated by masks.
// The characters are loaded straight from the text, the last few by a load that
// ends with the text.
__attribute__((target("ssse3"))) std::size_t RecordCellsSsse3(HeldRow& row, const Typeface& face,
                                                              const std::uint8_t* text,
                                                              std::size_t cells) {
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i low0 = _mm_load_si128(reinterpret_cast<const __m128i*>(face.low[0].data()));
  const __m128i low1 = _mm_load_si128(reinterpret_cast<const __m128i*>(face.low[1].data()));
  const __m128i high0 = _mm_load_si128(reinterpret_cast<const __m128i*>(face.high[0].data()));
  const __m128i high1 = _mm_load_si128(reinterpret_cast<const __m128i*>(face.high[1].data()));
  const __m128i zero = _mm_setzero_si128();
  const __m128i own = _mm_set1_epi8(kOwn);
  const __m128i left = _mm_set1_epi8(kLeft);
  alignas(16) std::array<std::uint8_t, 16> shortText{};
  if (cells < 16) std::memcpy(shortText.data(), text, cells);
  std::uint8_t* const drawn = row.drawn.data();
  std::uint8_t* const character = row.character.data();
  std::uint8_t* const head = row.head.data();
  std::size_t first = 0;
  __m128i previous = zero;  // the masks of the 16 cells before
  // Cells i + 1 .. i + 16; the step after the last cell covers the cell past it.
  for (std::size_t i = 0; i <= cells; i += 16) {
    __m128i chars;
    if (i + 16 <= cells) {
      chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    } else if (cells >= 16) {
      const __m128i ending = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + cells - 16));
      chars = _mm_shuffle_epi8(
          ending,
          _mm_load_si128(reinterpret_cast<const __m128i*>(kTailShuffles[cells - i].data())));
    } else {
      chars = _mm_load_si128(reinterpret_cast<const __m128i*>(shortText.data()));
    }
    const __m128i lo = _mm_and_si128(chars, nibble);
    const __m128i hi = _mm_and_si128(_mm_srli_epi16(chars, 4), nibble);
    const __m128i in0 = _mm_and_si128(_mm_shuffle_epi8(low0, lo), _mm_shuffle_epi8(high0, hi));
    const __m128i in1 = _mm_and_si128(_mm_shuffle_epi8(low1, lo), _mm_shuffle_epi8(high1, hi));
    __m128i mine = _mm_xor_si128(_mm_cmpeq_epi8(_mm_or_si128(in0, in1), zero), _mm_set1_epi8(-1));
    if (i + 16 > cells) {
      // Only the lanes of cells up to `cells` get images.
      const __m128i lane = _mm_setr_epi8(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
      const __m128i count = _mm_set1_epi8(static_cast<char>(cells - i));
      mine = _mm_andnot_si128(_mm_cmpgt_epi8(lane, count), mine);
    }
    const __m128i before = _mm_alignr_epi8(mine, previous, 15);
    previous = mine;
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(mine));
    if (first == 0 && mask != 0) first = i + 1 + static_cast<std::size_t>(__builtin_ctz(mask));
    auto* d = reinterpret_cast<__m128i*>(drawn + i + 1);
    auto* c = reinterpret_cast<__m128i*>(character + i + 1);
    auto* h = reinterpret_cast<__m128i*>(head + i + 1);
    const __m128i leftsLast = _mm_andnot_si128(mine, before);
    _mm_storeu_si128(d, _mm_or_si128(_mm_loadu_si128(d), mine));
    _mm_storeu_si128(
        c, _mm_or_si128(_mm_and_si128(mine, chars), _mm_andnot_si128(mine, _mm_loadu_si128(c))));
    const __m128i kept = _mm_andnot_si128(_mm_or_si128(mine, leftsLast), _mm_loadu_si128(h));
    _mm_storeu_si128(h, _mm_or_si128(kept, _mm_or_si128(_mm_and_si128(mine, own),
                                                        _mm_and_si128(leftsLast, left))));
  }
  return first;
}
#endif

std::size_t RecordCells(HeldRow& row, const Typeface& face, const std::uint8_t* text,
                        std::size_t cells) {
#if defined(__x86_64__)
  if (kShuffles) return RecordCellsSsse3(row, face, text, cells);
#endif
  return RecordCellsPlainly(row, face, text, cells);
}

// Copies characters of `text` to `out` from the first on, as far as they have
// images (at least up to the first that has none, or all `count`); returns how
// many it copied.
std::size_t CopyImaged(const Typeface& face, const std::uint8_t* text, std::size_t count,
                       std::uint8_t* out) {
#if defined(__x86_64__)
  if (kWideShuffles && count >= 32) return CopyImagedAvx2(face, text, count, out);
  if (kShuffles && count >= 16) return CopyImagedSsse3(face, text, count, out);
#endif
  std::size_t i = 0;
  for (; i < count && face.image[text[i]] != kNoImage; ++i) out[i] = text[i];
  return i;
}

// A call not applied yet ends at cell `end`: the ones before it that end within
// it are no matter any more.
void NotePending(HeldRow& row, std::size_t end) {
  const std::size_t word = end / 64;
  for (std::size_t w = 0; w < word; ++w) row.ends[w] = 0;
  const unsigned bit = end % 64;
  // Bits 0..bit of the word cleared, then `bit` set.
  const std::uint64_t through = bit == 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << bit) - 1;
  row.ends[word] = (row.ends[word] & ~through) | std::uint64_t{1} << bit;
}

// Applies the pending calls to the cells: each the same as RecordCells of it in
// turn, but done once, from the longest. Within the longest, every cell shows the
// last call that reached it, and where a call ended inside an earlier, longer
// one, its last cell drew over the shared columns of the cell after it.
void ApplyPending(HeldRow& row) {
  std::size_t longest = 0;
  for (std::size_t w = row.ends.size(); w-- > 0;) {
    if (row.ends[w] != 0) {
      longest = 64 * w + 63 - static_cast<std::size_t>(__builtin_clzll(row.ends[w]));
      break;
    }
  }
  if (longest == 0) return;
  std::memcpy(row.character.data() + 1, row.said.data() + 1, longest);
  std::memset(row.drawn.data() + 1, 0xFF, longest);
  std::memset(row.head.data() + 1, kOwn, longest);
  for (std::size_t w = 0; w < row.ends.size(); ++w) {
    for (std::uint64_t bits = row.ends[w]; bits != 0; bits &= bits - 1) {
      row.head[64 * w + static_cast<std::size_t>(__builtin_ctzll(bits)) + 1] = kLeft;
    }
    row.ends[w] = 0;
  }
}

// What the call gives the cells, for the text the row says.
void NoteSaid(HeldRow& row, std::string_view text) {
  const std::size_t count = std::min(text.size(), row.imageCells);
  std::memcpy(row.said.data() + 1, text.data(), count);
  row.saidCells = std::max(row.saidCells, count);
}

// The part of a call that Hold does not keep pending, applied cell by cell after
// the pending calls, with the call's first part over again, which changes nothing.
[[gnu::noinline]] void HoldTheRest(HeldRow& row, const Typeface& face, std::string_view text,
                                   std::size_t cells, std::size_t imaged) {
  ApplyPending(row);
  NoteSaid(row, text);
  if (imaged < cells) {
    const std::size_t first =
        RecordCells(row, face, reinterpret_cast<const std::uint8_t*>(text.data()), cells);
    row.firstCell = row.firstCell == 0 ? first : std::min(row.firstCell, first);
  }
}

// Records what the call does to the held row. `cells` >= 1, and the last of
// them holds an image. The part of a call that puts an image in each of its
// cells from the first on (every line of a listing, nearly) is only kept
// pending.
void Hold(HeldRow& row, const Typeface& face, std::string_view text, std::size_t cells) {
  // The pending calls the copy covers are no matter any more, whatever follows.
  const std::size_t imaged = CopyImaged(face, reinterpret_cast<const std::uint8_t*>(text.data()),
                                        cells, row.said.data() + 1);
  if (imaged > 0) {
    row.saidCells = std::max(row.saidCells, imaged);
    NotePending(row, imaged);
    row.firstCell = 1;
  }
  if (imaged < text.size()) HoldTheRest(row, face, text, cells, imaged);
  row.lastCell = std::max(row.lastCell, cells + 1);
}

// Draws the held cells left to right, each over the shared columns of the one
// before; then, where the one before drew later, its last columns go back on top.
void DrawHeld(std::uint8_t* screen, const HeldRow& row, const Typeface& face) {
  // Locals: the stores below may alias anything, so nothing is read back through them.
  const std::uint8_t* const drawn = row.drawn.data();
  const std::uint8_t* const character = row.character.data();
  const std::size_t first = row.firstCell;
  const std::size_t last = row.lastCell;
  const int pitch = row.pitch;
  std::uint8_t* const band = screen + row.top * kScreenWidth + row.left;
  const bool words = face.width == 7 && pitch <= 7;
  for (std::size_t i = first; i <= last; ++i) {
    if (drawn[i] == 0) continue;
    const int x = row.left + pitch * static_cast<int>(i);
    if (words && drawn[i + 1] != 0) {
      std::uint8_t* target = band + pitch * static_cast<int>(i);
      const std::uint8_t* source = ImagePixels(face, character[i]);
      if (face.height == 10) {
        CopyCellAsWords<10>(target, source, face.height, face.stride);
      } else {
        CopyCellAsWords<0>(target, source, face.height, face.stride);
      }
    } else {
      CopyColumns(screen, face, character[i], x, row.top, 0, face.width);
    }
  }
  if (face.width <= pitch) return;  // no shared columns
  for (std::size_t i = first + 1; i <= last; ++i) {
    if (row.head[i] == kLeft && drawn[i - 1] != 0) {
      CopyColumns(screen, face, character[i - 1], row.left + pitch * static_cast<int>(i - 1),
                  row.top, pitch, face.width);
    }
  }
}

}  // namespace

void SetCharacterImages(const CharacterImages& images) {
  SettleLettering();
  Typeface& face = TheTypeface();
  face = Typeface{};
  face.blocks = images;
  std::vector<const ImageBlock*> distinct;
  std::array<std::size_t, 256> imageIndex{};
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<std::size_t>(code);
    const ImageBlock* block = images[c];
    if (block == nullptr) continue;
    const auto known = std::find(distinct.begin(), distinct.end(), block);
    const auto index = static_cast<std::size_t>(known - distinct.begin());
    imageIndex[c] = index;
    if (known == distinct.end()) distinct.push_back(block);
    // Too many images to name: every call takes the plain way.
    if (index >= kMostImages) face.uniform = false;
    face.image[c] = static_cast<std::uint8_t>(std::min(index, kMostImages - 1) + 1);
    face.wellFormed[c] = WellFormed(*block);
    face.allWellFormed = face.allWellFormed && face.wellFormed[c];
    const auto half = c >> 7;
    face.low[half][c & 15] = static_cast<std::uint8_t>(face.low[half][c & 15] | 1 << (c >> 4 & 7));
  }
  for (std::size_t n = 0; n < 16; ++n) {
    face.high[0][n] = static_cast<std::uint8_t>(n < 8 ? 1u << n : 0u);
    face.high[1][n] = static_cast<std::uint8_t>(n >= 8 ? 1u << (n - 8) : 0u);
  }
  for (const ImageBlock* block : distinct) {
    if (!WellFormed(*block)) continue;
    if (face.width == 0) {
      face.width = block->words[0];
      face.height = block->words[1];
    } else if (face.width != block->words[0] || face.height != block->words[1]) {
      face.uniform = false;
    }
  }
  // The ink of each character, for the text layer; a character without an image
  // draws nothing in a cell of the typeface's size.
  std::vector<PixelBox> inks(distinct.size(), BlankInk(face.width, face.height));
  for (std::size_t n = 0; n < distinct.size(); ++n) {
    const ImageBlock& block = *distinct[n];
    if (WellFormed(block)) inks[n] = InkOf(block.words.data() + 2, block.words[0], block.words[1]);
  }
  for (std::size_t c = 0; c < 256; ++c) {
    face.ink[c] = images[c] != nullptr ? inks[imageIndex[c]] : BlankInk(face.width, face.height);
  }
  if (!face.uniform) return;
  face.stride = std::max(face.width, 8);
  const auto imageSize = static_cast<std::size_t>(face.stride * face.height);
  face.attributes.assign(distinct.size() * imageSize, 0);
  for (std::size_t n = 0; n < distinct.size(); ++n) {
    if (WellFormed(*distinct[n])) {
      Expand(*distinct[n], face.attributes.data() + n * imageSize, face.stride);
    }
  }
}

namespace {

// The row held back takes lettering at the same place without the checks of
// the place: they were made when the row was started (a change of typeface or
// of screen mode draws the row and ends it).
bool HeldAgain(HeldRow& row, const Typeface& face, std::string_view text) {
  if (text.size() > kLongestFastText || ChargesTime()) return false;
  std::size_t last = text.size();
  while (last > 0 && face.image[static_cast<unsigned char>(text[last - 1])] == kNoImage) --last;
  if (last == 0) {
    ApplyPending(row);
    NoteSaid(row, text);
    return true;
  }
  if (last > row.imageCells) return false;
  if (!face.allWellFormed) return false;
  Hold(row, face, text, last);
  return true;
}

// The log's entry of a call: the characters whose cells lie wholly on the screen.
[[gnu::noinline]] void LogLettering(const Typeface& face, std::string_view text, float top,
                                    float left, float pitch) {
  if (face.width < 1) return;
  std::size_t count = 0;
  int firstX = 0;
  if (Integral(top) && Integral(left) && Integral(pitch)) {
    const LetterGrid grid{static_cast<int>(top), static_cast<int>(left), static_cast<int>(pitch),
                          face.width, face.height};
    count = CellsOnScreen(grid, text.size());
    firstX = grid.left + grid.pitch;
  } else {
    const int y = RoundHalfEven(top);
    if (y < 0 || y + face.height > kScreenHeight) return;
    const float most = static_cast<float>(std::min<std::size_t>(text.size(), kScreenWidth));
    for (float i = 1; i <= most; i = i + 1) {
      const int x = RoundHalfEven(left + pitch * i);
      if (x < 0 || x + face.width > kScreenWidth) break;
      if (count == 0) firstX = x;
      ++count;
    }
  }
  if (count > 0) {
    const int cellPitch = std::clamp(RoundHalfEven(pitch), 0, 255);
    LogText(TextEvent::kLettered, true, firstX, RoundHalfEven(top), text.substr(0, count),
            cellPitch);
  }
}

// Every call the held row does not take again.
[[gnu::noinline]] void PutAnew(std::string_view text, float top, float left, float pitch) {
  const Typeface& face = TheTypeface();
  FastCall call;
  if (!TakesTheFastWay(face, text, top, left, pitch, call)) {
    PutPlainly(face, text, top, left, pitch);
    return;
  }
  HeldRow& row = TheHeldRow();
  const bool sameRow =
      row.holding && row.top == call.top && row.left == call.left && row.pitch == call.pitch;
  // Drawing that charges time may be shown at every charge: it is drawn as it goes.
  if (!sameRow || ChargesTime()) SettleLettering();
  if (ChargesTime()) {
    DrawDirectly(face, text, call);
    return;
  }
  if (call.cells == 0) {
    // Nothing to draw, but the cells say what the program gave them, after
    // whatever the row held.
    SettleLettering();
    LetterCells(GridOf(face, call), 1, reinterpret_cast<const std::uint8_t*>(text.data()),
                CellsOnScreen(GridOf(face, call), text.size()), face.ink);
    return;
  }
  if (!row.holding) {
    row.holding = true;
    lettering_detail::held = true;
    row.top = call.top;
    row.left = call.left;
    row.pitch = call.pitch;
    row.place = {top, left, pitch};
    row.imageCells = static_cast<std::size_t>((kScreenWidth - face.width - call.left) / call.pitch);
  }
  Hold(row, face, text, call.cells);
}

}  // namespace

void PutCharacterImages(std::string_view text, float top, float left, float pitch) {
  if (FollowingTextLog()) [[unlikely]]
    LogLettering(TheTypeface(), text, top, left, pitch);
  HeldRow& row = TheHeldRow();
  if (row.holding && row.place == Place{top, left, pitch} && HeldAgain(row, TheTypeface(), text)) {
    return;
  }
  PutAnew(text, top, left, pitch);
}

void SettleHeldLettering() {
  HeldRow& row = TheHeldRow();
  if (!row.holding) return;
  row.holding = false;
  lettering_detail::held = false;
  ApplyPending(row);
  const Typeface& face = TheTypeface();
  DrawHeld(TheMachine().graphics.pixels.data(), row, face);
  LetterCells(LetterGrid{row.top, row.left, row.pitch, face.width, face.height}, 1,
              row.said.data() + 1, row.saidCells, face.ink);
  const auto from = static_cast<std::ptrdiff_t>(row.firstCell);
  const auto to = static_cast<std::ptrdiff_t>(row.lastCell + 1);
  std::fill(row.drawn.begin() + from, row.drawn.begin() + to, 0);
  std::fill(row.head.begin() + from, row.head.begin() + to, kUntouched);
  row.firstCell = 0;
  row.lastCell = 0;
  row.saidCells = 0;
}

}  // namespace vexa
