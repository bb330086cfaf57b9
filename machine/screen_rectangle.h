// A rectangle of screen pixels given by two corners in either order, both included.
#pragma once

#include <algorithm>
#include <cstdint>

#include "machine/services.h"

namespace vexa {

struct ScreenRectangle {
  std::int64_t left = 0;
  std::int64_t top = 0;
  std::int64_t right = 0;
  std::int64_t bottom = 0;
};

inline ScreenRectangle RectangleFromCorners(double x1, double y1, double x2, double y2) {
  const std::int64_t xa = RoundHalfEven(x1);
  const std::int64_t xb = RoundHalfEven(x2);
  const std::int64_t ya = RoundHalfEven(y1);
  const std::int64_t yb = RoundHalfEven(y2);
  return {std::min(xa, xb), std::min(ya, yb), std::max(xa, xb), std::max(ya, yb)};
}

}  // namespace vexa
