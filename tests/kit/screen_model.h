// The screen a drawing should leave, painted from a list of rectangles in order.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "machine/machine.h"

namespace vexa::test {

struct Rect {
  int x1, y1, x2, y2;  // inclusive, x1 <= x2 and y1 <= y2
  int attribute;
};

using Screen = std::array<std::uint8_t, kScreenWidth * kScreenHeight>;

// Paints the rectangles over a screen filled with `background`, clipped to the screen.
Screen PaintedScreen(int background, const std::vector<Rect>& rects);

// Whether the machine's graphics screen equals `expected`, naming the first pixels that differ.
::testing::AssertionResult ScreenEquals(const Screen& expected);

}  // namespace vexa::test
