// A picture as one attribute (0..15) per pixel, before it is packed into an image block.
#pragma once

#include <cstddef>
#include <vector>

namespace vexa {

struct PixelGrid {
  int width = 0;
  int height = 0;
  std::vector<int> attributes;  // row-major, width * height entries

  int& At(int x, int y) { return attributes[static_cast<std::size_t>(y * width + x)]; }
  int At(int x, int y) const { return attributes[static_cast<std::size_t>(y * width + x)]; }
};

}  // namespace vexa
