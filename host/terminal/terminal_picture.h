// The picture the terminal is sent: the graphics screen as colour-register
// indices under the registers' colours, so that every encoder knows the few
// colours a frame has and gives each one exactly.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "host/host.h"

namespace vexa {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

using Palette = std::array<Rgb, kColorRegisterCount>;

// The registers' colours as the screen shows them (6 bits expanded to 8).
Palette PaletteOf(const std::array<Color, kColorRegisterCount>& registers);

struct IndexedPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels{};  // register indices 0..15, row-major
  Palette palette{};
  friend bool operator==(const IndexedPicture&, const IndexedPicture&) = default;
};

// The line cursor as it is drawn over the picture: a box in picture pixels, in the
// colour of one register.
struct CursorBox {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  std::uint8_t color = 15;
};

// The graphics screen of `machine` (640 x 480), with the cursor box painted in
// where one is given (clipped to the picture).
void PictureOfGraphicsScreen(const Machine& machine, const std::optional<CursorBox>& cursor,
                             IndexedPicture& out);

// `from` scaled to `width` x `height` by nearest neighbour (each target pixel takes
// the source pixel under its centre), so that no colour is mixed.
void ScaleNearest(const IndexedPicture& from, int width, int height, IndexedPicture& out);

// The largest size of the same shape as `width` x `height` that fits into
// `roomWidth` x `roomHeight` without enlarging it (the picture itself when it
// fits; never less than 1 x 1).
struct PictureSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const PictureSize&, const PictureSize&) = default;
};
PictureSize FitWithin(int width, int height, int roomWidth, int roomHeight);

}  // namespace vexa
