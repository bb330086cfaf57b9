// Pixels of an image block: word 0 the width, word 1 the height, then per row four
// plane strips of ceil(width / 8) bytes, the bytes packed into the words little-endian.
#include "kit/image_decode.h"

#include <cstddef>
#include <cstdint>

namespace vexa {
namespace {

constexpr int kPlaneCount = 4;
constexpr std::size_t kFirstDataWord = 2;

// Byte `index` of the pixel data: even bytes are the low half of their word.
int DataByte(const ImageBlock& block, int index) {
  const std::uint16_t word = block.words[kFirstDataWord + static_cast<std::size_t>(index) / 2];
  return index % 2 == 0 ? word & 0xFF : word >> 8;
}

}  // namespace

int ImageWidth(const ImageBlock& block) {
  return block.words[0];
}

int ImageHeight(const ImageBlock& block) {
  return block.words[1];
}

int ImagePixel(const ImageBlock& block, int x, int y) {
  const int stripBytes = (ImageWidth(block) + 7) / 8;
  const int rowBase = y * kPlaneCount * stripBytes;
  const int bit = 7 - x % 8;
  int attribute = 0;
  for (int plane = 0; plane < kPlaneCount; ++plane) {
    const int byte = DataByte(block, rowBase + plane * stripBytes + x / 8);
    attribute |= ((byte >> bit) & 1) << plane;
  }
  return attribute;
}

}  // namespace vexa
