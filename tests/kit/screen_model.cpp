/*
 * Builds an expected screen by painting rectangles in list order, later ones over earlier, and
 * compares it with the machine's pixels, both indexed row by row.
 */
#include "tests/kit/screen_model.h"

#include <algorithm>

namespace vexa::test {

Screen PaintedScreen(int background, const std::vector<Rect>& rects) {
  Screen screen;
  screen.fill(static_cast<std::uint8_t>(background));
  for (const Rect& r : rects) {
    // A rectangle wholly off the screen leaves an empty range here or in the x loop and paints
    // nothing.
    for (int y = std::max(r.y1, 0); y <= std::min(r.y2, kScreenHeight - 1); ++y) {
      for (int x = std::max(r.x1, 0); x <= std::min(r.x2, kScreenWidth - 1); ++x) {
        screen[y * kScreenWidth + x] = static_cast<std::uint8_t>(r.attribute);
      }
    }
  }
  return screen;
}

::testing::AssertionResult ScreenEquals(const Screen& expected) {
  const auto& actual = SettledMachine().graphics.pixels;
  int wrong = 0;
  ::testing::AssertionResult result = ::testing::AssertionFailure();
  for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) {
    if (actual[i] == expected[i]) continue;
    // Counting goes on past the eight pixels listed, so the final total covers the whole screen.
    if (++wrong <= 8) {
      result << "pixel (" << i % kScreenWidth << ", " << i / kScreenWidth << ") is "
             << int{actual[i]} << ", expected " << int{expected[i]} << "\n";
    }
  }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return result << wrong << " pixels differ";
}

}  // namespace vexa::test
