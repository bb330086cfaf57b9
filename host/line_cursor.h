// The line cursor as every real host shows it while the program reads a line: an
// underline in the text colour at the cursor's cell, over rows 14 and 15 of the
// cell's 16, one cell wide (8 pixels on the graphics screen, 9 on the text
// screen). The machine never draws it: a host lays it over the picture it shows
// and blinks it (host/realtime_host.h decides when it is on).
#pragma once

#include <cstdint>
#include <optional>

#include "machine/machine.h"

namespace vexa {

// The rows of the character cell the underline covers.
inline constexpr int kCursorTop = 14;
inline constexpr int kCursorHeight = 2;

// A box of the picture's pixels filled with one colour (8 bits a component).
struct CursorBox {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const CursorBox&, const CursorBox&) = default;
};

// Where the line cursor lies on the picture of `machine`'s showing screen
// (RenderScreen's size), in the showing screen's text colour; none while no line
// is read.
std::optional<CursorBox> LineCursorBox(const Machine& machine);

}  // namespace vexa
