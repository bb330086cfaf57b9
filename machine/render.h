// What a person sees: the machine's screen turned into 8-bit RGB through the colour
// registers. The graphics screen is 640 x 480; the text screen 720 x 400 in 9-pixel
// VGA cells. Both the window and the snapshots use this, once per frame.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/machine.h"

namespace vexa {

// The text screen's picture: 9-pixel VGA cells, 720 x 400.
inline constexpr int kTextCellWidth = 9;
inline constexpr int kTextPictureWidth = kTextColumns * kTextCellWidth;
inline constexpr int kTextPictureHeight = kTextRows * kCellHeight;

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // RGB, row-major
};

// 6-bit register intensity to 8 bits.
constexpr std::uint8_t Expand6To8(std::uint8_t v) {
  return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

void RenderScreen(const Machine& machine, RgbImage& out);

// The same picture as attributes: each pixel the colour register it shows through
// (0-15), at the size RenderScreen gives. For pictures that keep the 16 colours
// apart from the registers' values (the GIF recordings).
struct AttributeImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // 0..15, row-major
};

void RenderAttributes(const Machine& machine, AttributeImage& out);

}  // namespace vexa
