// The screen as a person sees it, through the colour registers.
#include "machine/render.h"

#include <array>
#include <cstring>

#include "machine/cp437.h"

namespace vexa {

namespace {

// Turns the machine's current screen into a picture, either as RGB through the colour registers or
// as bare attributes. RenderScreen and RenderAttributes pick the graphics or the text path by the
// machine's mode, size the caller's image to suit and write it whole. The two text paths repeat
// the same walk over cells, font rows and pixels, so a change to the shape of a character has to
// be made in both or the pictures part. Nothing is kept between calls.
constexpr int kTextImageWidth = kTextPictureWidth;    // 720
constexpr int kTextImageHeight = kTextPictureHeight;  // 400

using Rgb = std::array<std::uint8_t, 3>;

// Converts the registers once per picture, so that the pixel loops have a plain lookup.
// Intensities spread over the full range: 63 gives 252 | 3 = 255, 32 gives 128 | 2 = 130.
std::array<Rgb, kColorRegisterCount> RegisterColors(const Machine& machine) {
  std::array<Rgb, kColorRegisterCount> colors{};
  for (std::size_t n = 0; n < kColorRegisterCount; ++n) {
    const Color& c = machine.registers[n];
    colors[n] = {Expand6To8(c.red), Expand6To8(c.green), Expand6To8(c.blue)};
  }
  return colors;
}

// Leaves old pixel values in place, so a caller has to write the whole image. Resizing to the size
// it already has does not allocate, which suits an image reused from frame to frame.
void PrepareImage(RgbImage& out, int width, int height) {
  out.width = width;
  out.height = height;
  out.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
}

void RenderGraphics(const Machine& machine, RgbImage& out) {
  const auto colors = RegisterColors(machine);
  // Each pixel is stored as four bytes, its RGB and one spare that the next pixel
  // overwrites: one store a pixel instead of three. The last pixel has no next.
  std::array<std::uint32_t, kColorRegisterCount> words{};
  // Copied as bytes, not shifted together, so that red comes first in memory on either byte order.
  for (std::size_t n = 0; n < kColorRegisterCount; ++n) std::memcpy(&words[n], colors[n].data(), 3);
  PrepareImage(out, kScreenWidth, kScreenHeight);
  std::uint8_t* target = out.pixels.data();
  const auto& pixels = machine.graphics.pixels;
  // Stops one pixel short, since a four-byte store there would run one byte past the end; target
  // is then left at the last pixel.
  for (std::size_t i = 0; i + 1 < pixels.size(); ++i, target += 3) {
    std::memcpy(target, &words[pixels[i] & 0x0F], 4);
  }
  std::memcpy(target, colors[pixels.back() & 0x0F].data(), 3);
}

// The line-drawing characters 0xC0-0xDF continue into the ninth column of a text
// cell, so that their lines join; every other character leaves it background.
bool ExtendsIntoNinthColumn(std::uint8_t character) {
  return character >= 0xC0 && character <= 0xDF;
}

void RenderText(const Machine& machine, RgbImage& out) {
  const auto colors = RegisterColors(machine);
  const auto font = VgaFont8x16();
  PrepareImage(out, kTextImageWidth, kTextImageHeight);
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const TextCell& cell = machine.text.cells[CellIndex(row, column)];
      // Low four bits for the foreground, high four for the background: 0x1E is colour 14 on
      // colour 1. The top bit belongs to the background colour and does not blink.
      const Rgb& foreground = colors[cell.attribute & 0x0F];
      const Rgb& background = colors[cell.attribute >> 4];
      const bool extends = ExtendsIntoNinthColumn(cell.character);
      for (int y = 0; y < kCellHeight; ++y) {
        const std::uint8_t bits = font[static_cast<std::size_t>(cell.character * kCellHeight + y)];
        const int ninthBit = extends ? (bits & 1) : 0;
        // Row 1, column 2, y 3 starts at pixel (16 + 3) * 720 + 18 = 13698, which is byte 41094.
        std::uint8_t* target =
            out.pixels.data() + static_cast<std::size_t>((row * kCellHeight + y) * kTextImageWidth +
                                                         column * kTextCellWidth) *
                                    3;
        for (int x = 0; x < kTextCellWidth; ++x) {
          const bool lit = x < 8 ? (bits & (0x80 >> x)) != 0 : ninthBit != 0;
          const Rgb& rgb = lit ? foreground : background;
          target[3 * x] = rgb[0];
          target[3 * x + 1] = rgb[1];
          target[3 * x + 2] = rgb[2];
        }
      }
    }
  }
}

void RenderTextAttributes(const Machine& machine, AttributeImage& out) {
  const auto font = VgaFont8x16();
  out.width = kTextImageWidth;
  out.height = kTextImageHeight;
  out.pixels.resize(static_cast<std::size_t>(kTextImageWidth * kTextImageHeight));
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const TextCell& cell = machine.text.cells[CellIndex(row, column)];
      const auto foreground = static_cast<std::uint8_t>(cell.attribute & 0x0F);
      const auto background = static_cast<std::uint8_t>(cell.attribute >> 4);
      const bool extends = ExtendsIntoNinthColumn(cell.character);
      for (int y = 0; y < kCellHeight; ++y) {
        const std::uint8_t bits = font[static_cast<std::size_t>(cell.character * kCellHeight + y)];
        const int ninthBit = extends ? (bits & 1) : 0;
        std::uint8_t* target =
            out.pixels.data() + static_cast<std::size_t>((row * kCellHeight + y) * kTextImageWidth +
                                                         column * kTextCellWidth);
        for (int x = 0; x < kTextCellWidth; ++x) {
          const bool lit = x < 8 ? (bits & (0x80 >> x)) != 0 : ninthBit != 0;
          target[x] = lit ? foreground : background;
        }
      }
    }
  }
}

}  // namespace

void RenderAttributes(const Machine& machine, AttributeImage& out) {
  if (machine.mode == ScreenMode::kGraphics) {
    out.width = kScreenWidth;
    out.height = kScreenHeight;
    const std::size_t count = machine.graphics.pixels.size();
    out.pixels.resize(count);
    const std::uint8_t* from = machine.graphics.pixels.data();
    std::uint8_t* to = out.pixels.data();
    // Masked as in RenderGraphics, so that both pictures pick the same register for a pixel.
    for (std::size_t i = 0; i < count; ++i) to[i] = static_cast<std::uint8_t>(from[i] & 0x0F);
  } else {
    RenderTextAttributes(machine, out);
  }
}

void RenderScreen(const Machine& machine, RgbImage& out) {
  if (machine.mode == ScreenMode::kGraphics) {
    RenderGraphics(machine, out);
  } else {
    RenderText(machine, out);
  }
}

}  // namespace vexa
