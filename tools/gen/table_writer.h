// Turning pictures into image-block words and words into asset-table text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/gen/pixel_grid.h"

namespace vexa {

// The image block of the grid: width, height, then per row the four plane strips
// of ceil(width / 8) bytes, packed into words little-endian. The bits of a strip's
// last byte beyond the width take the planes of paddingAttribute.
std::vector<std::uint16_t> EncodeImageBlock(const PixelGrid& grid, int paddingAttribute);

// One table as text: "&HXXXX" items, comma-separated, 8 to a line, the last line
// holding the remainder; every line ends in a line feed.
std::string FormatAssetTable(const std::vector<std::uint16_t>& words);

}  // namespace vexa
