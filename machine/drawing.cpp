// Lines, boxes, filled boxes and circles on the graphics screen. Everything is
// clipped to the screen, and the work done depends only on what is visible, so
// coordinates far off the screen cost nothing.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "machine/emulated_time.h"
#include "machine/failure.h"
#include "machine/machine.h"
#include "machine/screen_rectangle.h"
#include "machine/service_checks.h"
#include "machine/services.h"
#include "machine/text_layer.h"

namespace vexa {

namespace {

using Coordinate = std::int64_t;

void RequireGraphics(const char* operation, int attribute) {
  RequireGraphicsScreen(operation);
  RequireAttribute(operation, attribute);
}

void SetPixel(std::uint8_t* pixels, Coordinate x, Coordinate y, std::uint8_t attribute) {
  pixels[static_cast<std::size_t>(y * kScreenWidth + x)] = attribute;
}

// A box of pixels on the screen (the coordinates were clipped to it).
PixelBox BoxOf(Coordinate x0, Coordinate y0, Coordinate x1, Coordinate y1) {
  return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1), static_cast<int>(y1)};
}

// Pixels set one by one tell the text layer one by one, before each is set, only
// where the drawing's box may meet any cell's ink at all.
class PixelCover {
 public:
  PixelCover(PixelBox box, std::uint8_t attribute)
      : active_(LetteringMayMeet(box)), attribute_(attribute) {}
  void Plotting(Coordinate x, Coordinate y) const {
    if (active_) PlotLettering(static_cast<int>(x), static_cast<int>(y), attribute_);
  }

 private:
  bool active_;
  std::uint8_t attribute_;
};

// Fills the rectangle x0..x1, y0..y1 (x0 <= x1, y0 <= y1) as far as it is on the
// screen; returns the pixels filled.
std::int64_t FillClipped(Coordinate x0, Coordinate y0, Coordinate x1, Coordinate y1,
                         std::uint8_t attribute) {
  x0 = std::max<Coordinate>(x0, 0);
  y0 = std::max<Coordinate>(y0, 0);
  x1 = std::min<Coordinate>(x1, kScreenWidth - 1);
  y1 = std::min<Coordinate>(y1, kScreenHeight - 1);
  if (x0 > x1 || y0 > y1) return 0;
  std::uint8_t* pixels = SettledMachine().graphics.pixels.data();
  FillLettering(BoxOf(x0, y0, x1, y1), attribute);
  for (Coordinate y = y0; y <= y1; ++y) {
    std::memset(pixels + y * kScreenWidth + x0, attribute, static_cast<std::size_t>(x1 - x0 + 1));
  }
  return (x1 - x0 + 1) * (y1 - y0 + 1);
}

// The first t in first..last for which `holds` is true, or last + 1; `holds` must
// be false and then true along the range.
template <typename Predicate>
std::int64_t FirstWhere(std::int64_t first, std::int64_t last, Predicate holds) {
  std::int64_t end = last + 1;
  while (first < end) {
    const std::int64_t middle = first + (end - first) / 2;
    if (holds(middle)) {
      end = middle;
    } else {
      first = middle + 1;
    }
  }
  return first;
}

std::int64_t FloorDivide(std::int64_t numerator, std::int64_t denominator) {
  const std::int64_t quotient = numerator / denominator;
  return (numerator % denominator != 0 && numerator < 0) ? quotient - 1 : quotient;
}

// A line is walked along its major axis, t = 0..steps from the first end point;
// at step t the minor coordinate is start + floor((2 t delta + steps) / (2 steps)),
// the nearest pixel with ties towards larger coordinates, which gives the same
// pixels whichever end the line is drawn from. Only the steps whose pixel is on
// the screen are visited.
std::int64_t DrawClippedLine(Coordinate x1, Coordinate y1, Coordinate x2, Coordinate y2,
                             std::uint8_t attribute) {
  const Coordinate dx = x2 - x1;
  const Coordinate dy = y2 - y1;
  const bool alongX = std::abs(dx) >= std::abs(dy);
  const Coordinate majorStart = alongX ? x1 : y1;
  const Coordinate minorStart = alongX ? y1 : x1;
  const Coordinate majorDelta = alongX ? dx : dy;
  const Coordinate minorDelta = alongX ? dy : dx;
  const Coordinate majorLimit = (alongX ? kScreenWidth : kScreenHeight) - 1;
  const Coordinate minorLimit = (alongX ? kScreenHeight : kScreenWidth) - 1;
  const std::int64_t steps = std::abs(majorDelta);
  const Coordinate majorStep = majorDelta < 0 ? -1 : 1;

  auto minorAt = [&](std::int64_t t) {
    if (steps == 0) return minorStart;
    return minorStart + FloorDivide(2 * t * minorDelta + steps, 2 * steps);
  };

  std::int64_t first = 0;
  std::int64_t last = steps;
  if (majorStep > 0) {
    first = std::max<std::int64_t>(first, -majorStart);
    last = std::min<std::int64_t>(last, majorLimit - majorStart);
  } else {
    first = std::max<std::int64_t>(first, majorStart - majorLimit);
    last = std::min<std::int64_t>(last, majorStart);
  }
  if (first > last) return 0;
  if (minorDelta >= 0) {
    first = FirstWhere(first, last, [&](std::int64_t t) { return minorAt(t) >= 0; });
    last = FirstWhere(first, last, [&](std::int64_t t) { return minorAt(t) > minorLimit; }) - 1;
  } else {
    first = FirstWhere(first, last, [&](std::int64_t t) { return minorAt(t) <= minorLimit; });
    last = FirstWhere(first, last, [&](std::int64_t t) { return minorAt(t) < 0; }) - 1;
  }

  if (first > last) return 0;
  std::uint8_t* pixels = SettledMachine().graphics.pixels.data();
  if (minorDelta == 0) {
    // A line along an axis (the edges of boxes and windows): one run of pixels.
    const Coordinate from = majorStart + majorStep * (majorStep > 0 ? first : last);
    const auto count = static_cast<std::size_t>(last - first + 1);
    const Coordinate to = from + static_cast<Coordinate>(count) - 1;
    if (alongX) {
      FillLettering(BoxOf(from, minorStart, to, minorStart), attribute);
      std::memset(pixels + minorStart * kScreenWidth + from, attribute, count);
    } else {
      FillLettering(BoxOf(minorStart, from, minorStart, to), attribute);
      std::uint8_t* at = pixels + from * kScreenWidth + minorStart;
      for (std::size_t i = 0; i < count; ++i, at += kScreenWidth) *at = attribute;
    }
    return static_cast<std::int64_t>(count);
  }
  // The box of the pixels drawn: the minor coordinate moves one way along the line.
  const Coordinate majorA = majorStart + majorStep * first;
  const Coordinate majorB = majorStart + majorStep * last;
  const Coordinate minorA = minorAt(first);
  const Coordinate minorB = minorAt(last);
  const Coordinate major0 = std::min(majorA, majorB);
  const Coordinate major1 = std::max(majorA, majorB);
  const Coordinate minor0 = std::min(minorA, minorB);
  const Coordinate minor1 = std::max(minorA, minorB);
  const PixelCover cover(
      alongX ? BoxOf(major0, minor0, major1, minor1) : BoxOf(minor0, major0, minor1, major1),
      attribute);
  for (std::int64_t t = first; t <= last; ++t) {
    const Coordinate major = majorStart + majorStep * t;
    const Coordinate minor = minorAt(t);
    if (alongX) {
      cover.Plotting(major, minor);
      SetPixel(pixels, major, minor, attribute);
    } else {
      cover.Plotting(minor, major);
      SetPixel(pixels, minor, major, attribute);
    }
  }
  return std::max<std::int64_t>(0, last - first + 1);
}

// Largest k with k * k <= n, for 0 <= n <= 4e18.
std::int64_t IntegerSquareRoot(std::int64_t n) {
  auto root = static_cast<std::int64_t>(std::sqrt(static_cast<double>(n)));
  while (root * root > n) --root;
  while ((root + 1) * (root + 1) <= n) ++root;
  return root;
}

// The midpoint outline of a circle of radius r, in the octant from the top
// towards the right: the height above the centre at horizontal offset t, which is
// the largest h with t^2 + (h - 1/2)^2 < r^2 (the test the midpoint algorithm makes).
std::int64_t OutlineHeight(std::int64_t t, std::int64_t radius) {
  if (t == 0) return radius;
  const std::int64_t fourTimesRest = 4 * (radius * radius - t * t);
  if (fourTimesRest <= 0) return -1;
  return (IntegerSquareRoot(fourTimesRest - 1) + 1) / 2;
}

// Draws the outline as eight mirrored octants. Each octant is walked along the
// axis where it moves fastest, over the offsets that are on the screen only.
std::int64_t DrawClippedCircle(Coordinate cx, Coordinate cy, std::int64_t radius,
                               std::uint8_t attribute) {
  const std::int64_t octantEnd =
      FirstWhere(0, radius, [&](std::int64_t t) { return t > OutlineHeight(t, radius); }) - 1;
  std::int64_t drawn = 0;
  std::uint8_t* pixels = SettledMachine().graphics.pixels.data();
  auto clamp = [](Coordinate value, Coordinate limit) {
    return std::clamp<Coordinate>(value, -1, limit);
  };
  const PixelCover cover(BoxOf(clamp(cx - radius, kScreenWidth), clamp(cy - radius, kScreenHeight),
                               clamp(cx + radius, kScreenWidth), clamp(cy + radius, kScreenHeight)),
                         attribute);
  for (const bool walkAlongX : {true, false}) {
    const Coordinate walkCentre = walkAlongX ? cx : cy;
    const Coordinate acrossCentre = walkAlongX ? cy : cx;
    const Coordinate walkLimit = (walkAlongX ? kScreenWidth : kScreenHeight) - 1;
    const Coordinate acrossLimit = (walkAlongX ? kScreenHeight : kScreenWidth) - 1;
    for (const int walkSign : {1, -1}) {
      // Offsets t with walkCentre + walkSign * t on the screen.
      const std::int64_t nearest = walkSign > 0 ? -walkCentre : walkCentre - walkLimit;
      const std::int64_t farthest = walkSign > 0 ? walkLimit - walkCentre : walkCentre;
      const std::int64_t first = std::max<std::int64_t>(0, nearest);
      const std::int64_t last = std::min<std::int64_t>(octantEnd, farthest);
      for (std::int64_t t = first; t <= last; ++t) {
        const Coordinate walk = walkCentre + walkSign * t;
        const std::int64_t height = OutlineHeight(t, radius);
        for (const Coordinate across : {acrossCentre - height, acrossCentre + height}) {
          if (across < 0 || across > acrossLimit) continue;
          if (walkAlongX) {
            cover.Plotting(walk, across);
            SetPixel(pixels, walk, across, attribute);
          } else {
            cover.Plotting(across, walk);
            SetPixel(pixels, across, walk, attribute);
          }
          ++drawn;
        }
      }
    }
  }
  return drawn;
}

}  // namespace

void DrawLine(double x1, double y1, double x2, double y2, int attribute) {
  RequireGraphics("DrawLine", attribute);
  ChargePixelsFilled(DrawClippedLine(RoundHalfEven(x1), RoundHalfEven(y1), RoundHalfEven(x2),
                                     RoundHalfEven(y2), static_cast<std::uint8_t>(attribute)));
}

void DrawBox(double x1, double y1, double x2, double y2, int attribute) {
  RequireGraphics("DrawBox", attribute);
  const auto [left, top, right, bottom] = RectangleFromCorners(x1, y1, x2, y2);
  const auto value = static_cast<std::uint8_t>(attribute);
  const std::int64_t drawn =
      FillClipped(left, top, right, top, value) + FillClipped(left, bottom, right, bottom, value) +
      FillClipped(left, top, left, bottom, value) + FillClipped(right, top, right, bottom, value);
  // A box drawn around a row of letters marks it (a menu's marked command).
  if (FollowingTextLog() && left >= 0 && top >= 0 && right < kScreenWidth &&
      bottom < kScreenHeight) {
    NoteBoxDrawn(BoxOf(left, top, right, bottom), attribute);
  }
  ChargePixelsFilled(drawn);
}

void FillBox(double x1, double y1, double x2, double y2, int attribute) {
  RequireGraphics("FillBox", attribute);
  const auto [left, top, right, bottom] = RectangleFromCorners(x1, y1, x2, y2);
  ChargePixelsFilled(FillClipped(left, top, right, bottom, static_cast<std::uint8_t>(attribute)));
}

void DrawCircle(double x, double y, double radius, int attribute) {
  RequireGraphics("DrawCircle", attribute);
  const int roundedRadius = RoundHalfEven(radius);
  if (roundedRadius < 0) {
    Refuse("DrawCircle: radius " + std::to_string(roundedRadius) + " is negative");
  }
  ChargePixelsFilled(DrawClippedCircle(RoundHalfEven(x), RoundHalfEven(y), roundedRadius,
                                       static_cast<std::uint8_t>(attribute)));
}

}  // namespace vexa
