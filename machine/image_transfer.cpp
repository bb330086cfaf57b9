// Image blocks to and from the graphics screen, and their storage. Pixels move
// eight at a time: one byte of each plane strip against eight screen bytes held
// in one 64-bit word, one screen byte per pixel in memory order.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <string>

#include "machine/emulated_time.h"
#include "machine/failure.h"
#include "machine/image_block.h"
#include "machine/image_transfer.h"
#include "machine/lettering.h"
#include "machine/machine.h"
#include "machine/screen_rectangle.h"
#include "machine/service_checks.h"
#include "machine/services.h"
#include "machine/text_layer.h"

namespace vexa {

namespace {

static_assert(std::endian::native == std::endian::little,
              "eight pixels are loaded into one word in memory order");

constexpr int kPlanes = 4;
constexpr int kMaxStripBytes = (kScreenWidth + 7) / 8;
constexpr std::uint64_t kLowBitOfEachByte = 0x0101010101010101;

// For a plane byte, the eight pixel bytes that hold its bits: pixel i (bit 7 - i)
// in byte i of the word.
constexpr std::array<std::uint64_t, 256> MakeSpreadTable() {
  std::array<std::uint64_t, 256> table{};
  for (int bits = 0; bits < 256; ++bits) {
    for (int pixel = 0; pixel < 8; ++pixel) {
      if (bits & (0x80 >> pixel))
        table[static_cast<std::size_t>(bits)] |= std::uint64_t{1} << (8 * pixel);
    }
  }
  return table;
}
constexpr std::array<std::uint64_t, 256> kSpread = MakeSpreadTable();

// Bit `plane` of each of eight pixel bytes, gathered into a plane byte with the
// first pixel in bit 7. The multiplication moves bit 8i to bit 63 - i, with no
// two partial products meeting.
std::uint8_t GatherPlane(std::uint64_t pixels, int plane) {
  return static_cast<std::uint8_t>((((pixels >> plane) & kLowBitOfEachByte) * 0x8040201008040201) >>
                                   56);
}

#if defined(__SSE2__)
// The bits of a byte in the other order: pixel 0 goes to bit 7.
constexpr std::array<std::uint8_t, 256> MakeReversedBits() {
  std::array<std::uint8_t, 256> reversed{};
  for (std::size_t bits = 0; bits < 256; ++bits) {
    for (std::size_t i = 0; i < 8; ++i) {
      if (bits & (std::size_t{1} << i)) {
        reversed[bits] = static_cast<std::uint8_t>(reversed[bits] | 0x80 >> i);
      }
    }
  }
  return reversed;
}
constexpr std::array<std::uint8_t, 256> kReversedBits = MakeReversedBits();

// Two groups at once: shifted so that a plane's bit is each byte's top bit, the
// sixteen pixels give that plane's two bytes in one mask.
template <int kPlane>
void StorePlaneOfTwoGroups(std::uint8_t* row, int stripBytes, int group, __m128i pixels) {
  const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_slli_epi16(pixels, 7 - kPlane)));
  row[kPlane * stripBytes + group] = kReversedBits[mask & 0xFF];
  row[kPlane * stripBytes + group + 1] = kReversedBits[mask >> 8];
}

void StoreTwoGroups(std::uint8_t* row, int stripBytes, int group, const std::uint8_t* source) {
  const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
  StorePlaneOfTwoGroups<0>(row, stripBytes, group, pixels);
  StorePlaneOfTwoGroups<1>(row, stripBytes, group, pixels);
  StorePlaneOfTwoGroups<2>(row, stripBytes, group, pixels);
  StorePlaneOfTwoGroups<3>(row, stripBytes, group, pixels);
}
#endif

// The group's byte in each of a row's four plane strips, from its eight pixels.
void StoreGroup(std::uint8_t* row, int stripBytes, int group, std::uint64_t pixels) {
  for (int plane = 0; plane < kPlanes; ++plane) {
    row[plane * stripBytes + group] = GatherPlane(pixels, plane);
  }
}

// Eight pixels, or the `count` < 8 of a row's last group with zeros after them.
std::uint64_t LoadPixels(const std::uint8_t* pixels, int count) {
  std::uint64_t value = 0;
  if (count == 8) {
    std::memcpy(&value, pixels, 8);
  } else {
    std::memcpy(&value, pixels, static_cast<std::size_t>(count));
  }
  return value;
}

void StorePixels(std::uint8_t* pixels, std::uint64_t value, int count) {
  if (count == 8) {
    std::memcpy(pixels, &value, 8);
  } else {
    std::memcpy(pixels, &value, static_cast<std::size_t>(count));
  }
}

template <int kMode>
std::uint64_t Combine(std::uint64_t screen, std::uint64_t block) {
  if constexpr (kMode == kPutOr) return screen | block;
  if constexpr (kMode == kPutAnd) return screen & block;
  if constexpr (kMode == kPutInverted) return block ^ (kLowBitOfEachByte * 0x0F);
  if constexpr (kMode == kPutXor) return screen ^ block;
  if constexpr (kMode == kPutReplace) return block;
}

// The eight block pixels of one group of a row, from the group's byte in each plane strip.
std::uint64_t GroupPixels(const std::uint8_t* row, int stripBytes, int group) {
  return kSpread[row[group]] | kSpread[row[stripBytes + group]] << 1 |
         kSpread[row[2 * stripBytes + group]] << 2 | kSpread[row[3 * stripBytes + group]] << 3;
}

// Draws the rows of a block whose size was checked; `target` is the screen pixel
// of its top-left corner.
template <int kMode>
void PutRows(const std::uint16_t* data, int width, int height, std::uint8_t* target) {
  const int stripBytes = (width + 7) / 8;
  const int fullGroups = width / 8;
  const int lastCount = width % 8;  // pixels of a last, partial group
  std::array<std::uint8_t, kPlanes * kMaxStripBytes> row{};
  for (int y = 0; y < height; ++y, target += kScreenWidth) {
    // A row is 4 * stripBytes bytes, an even number, so it starts on a word.
    const std::uint16_t* rowWords = data + y * 2 * stripBytes;
    for (int i = 0; i < 2 * stripBytes; ++i) {
      row.data()[2 * i] = static_cast<std::uint8_t>(rowWords[i] & 0xFF);
      row.data()[2 * i + 1] = static_cast<std::uint8_t>(rowWords[i] >> 8);
    }
    for (int group = 0; group < fullGroups; ++group) {
      std::uint8_t* at = target + 8 * group;
      StorePixels(at, Combine<kMode>(LoadPixels(at, 8), GroupPixels(row.data(), stripBytes, group)),
                  8);
    }
    if (lastCount > 0) {
      // Bits beyond the width in the last byte are never stored.
      std::uint8_t* at = target + 8 * fullGroups;
      StorePixels(at,
                  Combine<kMode>(LoadPixels(at, lastCount),
                                 GroupPixels(row.data(), stripBytes, fullGroups)),
                  lastCount);
    }
  }
}

std::string SizeText(std::int64_t width, std::int64_t height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

// Where the block goes, refusing what PutImage refuses; the held lettering is
// drawn first.
PixelBox PlaceOf(double x, double y, const ImageBlock& block, int mode) {
  RequireGraphicsScreen("PutImage");
  const auto& words = block.words;
  if (words.empty()) Refuse("PutImage: the image block holds nothing");
  if (words.size() < 2) Refuse("PutImage: the image block has no size");
  const int width = words[0];
  const int height = words[1];
  const auto needed = static_cast<std::size_t>(ImageWordCount(width, height));
  if (words.size() < needed) {
    Refuse("PutImage: a " + SizeText(width, height) + " block needs " + std::to_string(needed) +
           " words, the image block holds " + std::to_string(words.size()));
  }
  if (mode < kPutOr || mode > kPutXor) {
    Refuse("PutImage: mode " + std::to_string(mode) + " is not 0 to 4");
  }
  const int left = RoundHalfEven(x);
  const int top = RoundHalfEven(y);
  if (left < 0 || top < 0 || std::int64_t{left} + width > kScreenWidth ||
      std::int64_t{top} + height > kScreenHeight) {
    Refuse("PutImage: a " + SizeText(width, height) + " block at (" + std::to_string(left) + ", " +
           std::to_string(top) + ") is not wholly on the screen");
  }
  SettleLettering();
  return {left, top, left + width - 1, top + height - 1};
}

void PutBlock(const ImageBlock& block, int mode, const PixelBox& box) {
  const std::uint16_t* data = block.words.data() + 2;
  const int width = box.right - box.left + 1;
  const int height = box.bottom - box.top + 1;
  std::uint8_t* target = TheMachine().graphics.pixels.data() + box.top * kScreenWidth + box.left;
  switch (mode) {
    case kPutOr:
      PutRows<kPutOr>(data, width, height, target);
      break;
    case kPutAnd:
      PutRows<kPutAnd>(data, width, height, target);
      break;
    case kPutInverted:
      PutRows<kPutInverted>(data, width, height, target);
      break;
    case kPutReplace:
      PutRows<kPutReplace>(data, width, height, target);
      break;
    case kPutXor:
      PutRows<kPutXor>(data, width, height, target);
      break;
  }
}

std::int64_t PixelsOf(const PixelBox& box) {
  return std::int64_t{box.right - box.left + 1} * (box.bottom - box.top + 1);
}

}  // namespace

// The lettering whose ink the block changes is gone, and a block taken from the
// screen brings back the lettering it showed.
void PutImage(double x, double y, const ImageBlock& block, int mode) {
  const PixelBox box = PlaceOf(x, y, block, mode);
  InkUnderPut ink(box);
  PutBlock(block, mode, box);
  ink.Put(mode == kPutReplace ? block.lettering.get() : nullptr);
  ChargePixelsCopied(PixelsOf(box));
}

void PutImageForLettering(double x, double y, const ImageBlock& block) {
  PutBlock(block, kPutReplace, PlaceOf(x, y, block, kPutReplace));
}

void GetImage(double x1, double y1, double x2, double y2, ImageBlock& block) {
  RequireGraphicsScreen("GetImage");
  const ScreenRectangle area = RectangleFromCorners(x1, y1, x2, y2);
  if (area.left < 0 || area.top < 0 || area.right >= kScreenWidth || area.bottom >= kScreenHeight) {
    Refuse("GetImage: the rectangle (" + std::to_string(area.left) + ", " +
           std::to_string(area.top) + ")-(" + std::to_string(area.right) + ", " +
           std::to_string(area.bottom) + ") is not wholly on the screen");
  }
  const int width = static_cast<int>(area.right - area.left + 1);
  const int height = static_cast<int>(area.bottom - area.top + 1);
  auto& words = block.words;
  const auto needed = static_cast<std::size_t>(ImageWordCount(width, height));
  if (words.size() < needed) {
    Refuse("GetImage: a " + SizeText(width, height) + " rectangle needs " + std::to_string(needed) +
           " words, the image block holds " + std::to_string(words.size()));
  }

  words[0] = static_cast<std::uint16_t>(width);
  words[1] = static_cast<std::uint16_t>(height);
  block.lettering =
      CaptureLettering(PixelBox{static_cast<int>(area.left), static_cast<int>(area.top),
                                static_cast<int>(area.right), static_cast<int>(area.bottom)});
  const int stripBytes = (width + 7) / 8;
  const int fullGroups = width / 8;
  const int lastCount = width % 8;
  std::array<std::uint8_t, kPlanes * kMaxStripBytes> row{};
  const std::uint8_t* screen = SettledMachine().graphics.pixels.data();
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* source = screen + (area.top + y) * kScreenWidth + area.left;
    int group = 0;
#if defined(__SSE2__)
    for (; group + 2 <= fullGroups; group += 2) {
      StoreTwoGroups(row.data(), stripBytes, group, source + 8 * group);
    }
#endif
    for (; group < fullGroups; ++group) {
      StoreGroup(row.data(), stripBytes, group, LoadPixels(source + 8 * group, 8));
    }
    if (lastCount > 0) {
      // Pixels beyond the width load as 0, so the padding bits come out 0.
      StoreGroup(row.data(), stripBytes, fullGroups,
                 LoadPixels(source + 8 * fullGroups, lastCount));
    }
    // The bytes go into the words little-endian, which is memory order here.
    std::uint16_t* rowWords = words.data() + 2 + y * 2 * stripBytes;
    std::memcpy(rowWords, row.data(), static_cast<std::size_t>(4 * stripBytes));
  }
  ChargePixelsCopied(std::int64_t{width} * height);
}

ImageBlock AllocateImage(int wordCount) {
  if (wordCount < 0) Refuse("Out of memory");
  try {
    return ImageBlock{std::vector<std::uint16_t>(static_cast<std::size_t>(wordCount), 0)};
  } catch (const std::bad_alloc&) {
    Refuse("Out of memory");
  }
}

void ReleaseImage(ImageBlock& block) {
  block.lettering.reset();
  if (block.words.empty()) return;
  block.words.clear();
  block.words.shrink_to_fit();
}

}  // namespace vexa
