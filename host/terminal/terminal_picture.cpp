// The graphics screen as indices, and its nearest-neighbour scaling.
#include "host/terminal/terminal_picture.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>

namespace vexa {

Palette PaletteOf(const std::array<Color, kColorRegisterCount>& registers) {
  Palette palette{};
  for (std::size_t n = 0; n < palette.size(); ++n) {
    palette[n] = {Expand6To8(registers[n].red), Expand6To8(registers[n].green),
                  Expand6To8(registers[n].blue)};
  }
  return palette;
}

void PictureOfGraphicsScreen(const Machine& machine, IndexedPicture& out) {
  out.width = kScreenWidth;
  out.height = kScreenHeight;
  out.palette = PaletteOf(machine.registers);
  const auto& pixels = machine.graphics.pixels;
  // Storage from an earlier frame is reused when `out` is passed in again.
  out.pixels.resize(pixels.size());
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    // The mask keeps the index within 0..15, whatever the upper bits hold.
    out.pixels[i] = static_cast<std::uint8_t>(pixels[i] & 0x0F);
  }
}

// Closeness is the sum of the differences in red, green and blue, so an exact match scores 0. Only
// a strictly smaller sum replaces the choice, so of several equal registers the lowest wins.
std::uint8_t CursorRegister(const CursorBox& cursor, const Palette& palette) {
  std::uint8_t color = 0;
  int closest = INT_MAX;
  for (std::size_t n = 0; n < palette.size(); ++n) {
    const Rgb& entry = palette[n];
    const int distance = std::abs(entry.red - cursor.red) + std::abs(entry.green - cursor.green) +
                         std::abs(entry.blue - cursor.blue);
    if (distance < closest) {
      closest = distance;
      color = static_cast<std::uint8_t>(n);
    }
  }
  return color;
}

// The box is cut to the picture before anything is written: left -3 and width 8 paint columns 0 to
// 4. A box wholly outside leaves an empty range, and no pixel changes.
void LayCursorOver(const CursorBox& cursor, IndexedPicture& picture) {
  const std::uint8_t color = CursorRegister(cursor, picture.palette);
  const int left = std::max(cursor.left, 0);
  const int right = std::min(cursor.left + cursor.width, picture.width);
  const int top = std::max(cursor.top, 0);
  const int bottom = std::min(cursor.top + cursor.height, picture.height);
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      picture.pixels[static_cast<std::size_t>(y * picture.width + x)] = color;
    }
  }
}

namespace {

// The source pixel under the centre of target pixel `at`, as ScaleNearest takes it.
int SourceUnder(int at, int from, int to) {
  // The centre (at + 1/2) * from / to, with both sides doubled to stay in integers. Halving 640 to
  // 320, target 0 takes source 1. ScaleNearest must use the same formula, or a scaled cursor box
  // would drift from the picture under it.
  return (2 * at + 1) * from / (2 * to);
}

// The target pixels [first, end) whose source pixel lies in [begin, begin + count).
void ScaledSpan(int begin, int count, int from, int to, int& first, int& end) {
  // These starting values stand for an empty span, with first past end, and remain when no target
  // pixel samples the range. From 8 to 4 pixels the sources are 1, 3, 5 and 7, so source 3 gives
  // [1, 2) and source 2 gives nothing.
  first = to;
  end = 0;
  for (int at = 0; at < to; ++at) {
    const int source = SourceUnder(at, from, to);
    if (source >= begin && source < begin + count) {
      first = std::min(first, at);
      end = at + 1;
    }
  }
}

}  // namespace

CursorBox ScaleBox(const CursorBox& box, int fromWidth, int fromHeight, int toWidth, int toHeight) {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
  ScaledSpan(box.left, box.width, fromWidth, toWidth, left, right);
  ScaledSpan(box.top, box.height, fromHeight, toHeight, top, bottom);
  CursorBox scaled = box;
  scaled.left = left;
  scaled.top = top;
  // A span empty in one direction makes both sizes 0, so a thin box that falls between sampled
  // pixels vanishes whole.
  scaled.width = right > left && bottom > top ? right - left : 0;
  scaled.height = right > left && bottom > top ? bottom - top : 0;
  return scaled;
}

// `out` must be a different picture from `from`, as its size and pixels are overwritten before the
// source is read.
void ScaleNearest(const IndexedPicture& from, int width, int height, IndexedPicture& out) {
  out.width = width;
  out.height = height;
  out.palette = from.palette;
  out.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  // The source column under each target column's centre, worked out once.
  std::vector<std::size_t> columns(static_cast<std::size_t>(width));
  for (int x = 0; x < width; ++x) {
    columns[static_cast<std::size_t>(x)] =
        static_cast<std::size_t>((2 * x + 1) * from.width / (2 * width));
  }
  // Taken after the resize, which may move the storage. The loops then fill it row by row without
  // computing an index.
  std::uint8_t* target = out.pixels.data();
  for (int y = 0; y < height; ++y) {
    const int sourceRow = (2 * y + 1) * from.height / (2 * height);
    const std::uint8_t* row = from.pixels.data() + static_cast<std::size_t>(sourceRow) *
                                                       static_cast<std::size_t>(from.width);
    for (const std::size_t column : columns) *target++ = row[column];
  }
}

PictureSize FitWithin(int width, int height, int roomWidth, int roomHeight) {
  if (width <= roomWidth && height <= roomHeight) return {width, height};
  // The tighter of the two limits decides; the other side follows the shape.
  PictureSize size;
  // Compares roomWidth / width with roomHeight / height, cross-multiplied to avoid fractions. For
  // 640 x 480 in 320 x 400, 153600 is below 256000, so the width decides and the result is 320 x
  // 240.
  if (static_cast<long>(roomWidth) * height <= static_cast<long>(roomHeight) * width) {
    size = {roomWidth, static_cast<int>(static_cast<long>(roomWidth) * height / width)};
  } else {
    size = {static_cast<int>(static_cast<long>(roomHeight) * width / height), roomHeight};
  }
  // The division can round a side down to 0: 640 x 480 in a room 1 wide gives height 480 / 640 =
  // 0, raised to 1 here.
  return {std::max(size.width, 1), std::max(size.height, 1)};
}

}  // namespace vexa
