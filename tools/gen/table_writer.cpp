/*
 * Packs a pixel grid into 16-bit words, one bit plane at a time, and prints words as hexadecimal
 * text that can be appended table after table.
 */
#include "tools/gen/table_writer.h"

#include <cstdio>

namespace vexa {

std::vector<std::uint16_t> EncodeImageBlock(const PixelGrid& grid, int paddingAttribute) {
  const int stripBytes = (grid.width + 7) / 8;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(grid.height * 4 * stripBytes));
  for (int y = 0; y < grid.height; ++y) {
    for (int plane = 0; plane < 4; ++plane) {
      for (int byteIndex = 0; byteIndex < stripBytes; ++byteIndex) {
        std::uint8_t byte = 0;
        for (int bit = 0; bit < 8; ++bit) {
          const int x = byteIndex * 8 + bit;
          // With width 7 and padding 15, x = 7 lies past the grid, so bit 0x01 is set in all four
          // strips.
          const int attribute = x < grid.width ? grid.At(x, y) : paddingAttribute;
          // The leftmost pixel takes the high bit: attribute 5 at x = 0 puts 0x80 in planes 0 and
          // 2.
          if (attribute & (1 << plane)) byte |= static_cast<std::uint8_t>(0x80 >> bit);
        }
        bytes.push_back(byte);
      }
    }
  }
  std::vector<std::uint16_t> words{static_cast<std::uint16_t>(grid.width),
                                   static_cast<std::uint16_t>(grid.height)};
  // Four strips a row: the byte count is always even.
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    // The first byte is the low half: 0x12, 0x34 become 0x3412.
    words.push_back(static_cast<std::uint16_t>(bytes[i] | bytes[i + 1] << 8));
  }
  return words;
}

std::string FormatAssetTable(const std::vector<std::uint16_t>& words) {
  constexpr std::size_t kItemsPerLine = 8;
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // Six characters and the terminator fit, as a word has at most four hex digits.
    char item[8];
    std::snprintf(item, sizeof item, "&H%04X", words[i]);
    text += item;
    const bool lineFull = (i + 1) % kItemsPerLine == 0 || i + 1 == words.size();
    text += lineFull ? '\n' : ',';
  }
  return text;
}

}  // namespace vexa
