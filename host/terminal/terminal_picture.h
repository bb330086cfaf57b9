// The picture the terminal is sent: the graphics screen as colour-register
// indices under the registers' colours, so that every encoder knows the few
// colours a frame has and gives each one exactly.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "host/host.h"
#include "host/line_cursor.h"
#include "host/text_screen.h"

namespace vexa {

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

// The graphics screen of `machine` (640 x 480).
void PictureOfGraphicsScreen(const Machine& machine, IndexedPicture& out);

// The line cursor's box (host/line_cursor.h) painted over `picture` at the same
// size, clipped to it, in the register whose colour is the box's (the nearest,
// should none be exactly it).
void LayCursorOver(const CursorBox& cursor, IndexedPicture& picture);

// The register LayCursorOver paints the box in.
std::uint8_t CursorRegister(const CursorBox& cursor, const Palette& palette);

// The cursor's box as a `from`-sized picture scaled by ScaleNearest to `to`
// shows it: the target pixels whose source pixel is in the box (clipped to the
// picture), in the box's colour; width and height 0 when none are.
CursorBox ScaleBox(const CursorBox& box, int fromWidth, int fromHeight, int toWidth, int toHeight);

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
