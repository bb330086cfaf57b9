// Lines, boxes, fills and circles: the pixels they set, clipping, and speed with
// coordinates far off the screen.
#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "tests/support/machine_fixture.h"

namespace vexa::test {
namespace {

using PixelSet = std::set<std::pair<int, int>>;

PixelSet PixelsWith(int attribute) {
  PixelSet found;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (TheMachine().graphics.pixels[y * kScreenWidth + x] == attribute) found.insert({x, y});
    }
  }
  return found;
}

// How many pixels hold an attribute, and the smallest rectangle around them.
struct Extent {
  long long count = 0;
  int left = kScreenWidth, top = kScreenHeight, right = -1, bottom = -1;
};

Extent ExtentOf(int attribute) {
  Extent extent;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (TheMachine().graphics.pixels[y * kScreenWidth + x] != attribute) continue;
      ++extent.count;
      extent.left = std::min(extent.left, x);
      extent.top = std::min(extent.top, y);
      extent.right = std::max(extent.right, x);
      extent.bottom = std::max(extent.bottom, y);
    }
  }
  return extent;
}

bool Visible(long long x, long long y) {
  return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight;
}

// The line as defined, without any clipping: one pixel for every step along the
// longer axis, the other coordinate the nearest pixel, ties to the larger one.
// Only the visible pixels are kept.
PixelSet ReferenceLine(long long x1, long long y1, long long x2, long long y2) {
  PixelSet pixels;
  const long long dx = x2 - x1;
  const long long dy = y2 - y1;
  const long long steps = std::max(std::llabs(dx), std::llabs(dy));
  for (long long t = 0; t <= steps; ++t) {
    // x1 + t dx / steps rounded, with exact integers: floor((2 t dx + steps) / (2 steps)).
    const auto nearest = [&](long long start, long long delta) {
      if (steps == 0) return start;
      const long long numerator = 2 * t * delta + steps;
      const long long denominator = 2 * steps;
      long long quotient = numerator / denominator;
      if (numerator % denominator != 0 && numerator < 0) --quotient;
      return start + quotient;
    };
    const long long x = nearest(x1, dx);
    const long long y = nearest(y1, dy);
    if (Visible(x, y)) pixels.insert({static_cast<int>(x), static_cast<int>(y)});
  }
  return pixels;
}

// The classic midpoint circle, walking the whole outline.
PixelSet ReferenceCircle(int cx, int cy, int r) {
  PixelSet pixels;
  int x = 0;
  int y = r;
  int d = 1 - r;
  while (x <= y) {
    for (const auto& [px, py] :
         {std::pair{x, y}, {y, x}, {-x, y}, {-y, x}, {x, -y}, {y, -x}, {-x, -y}, {-y, -x}}) {
      if (Visible(cx + px, cy + py)) pixels.insert({cx + px, cy + py});
    }
    if (d < 0) {
      d += 2 * x + 3;
    } else {
      d += 2 * (x - y) + 5;
      --y;
    }
    ++x;
  }
  return pixels;
}

TEST_F(GraphicsTest, FillBoxFillsExactlyTheClippedRectangleInEitherCornerOrder) {
  const struct {
    double x1, y1, x2, y2;
    int left, top, right, bottom;  // expected, inclusive; left > right when nothing shows
  } cases[] = {
      {1, 1, 635, 460, 1, 1, 635, 460},
      {635, 460, 1, 1, 1, 1, 635, 460},
      {635, 1, 1, 460, 1, 1, 635, 460},
      {-50, -50, 10, 10, 0, 0, 10, 10},
      {600, 400, 1e9, 1e9, 600, 400, 639, 479},
      {-1e9, -1e9, 1e9, 1e9, 0, 0, 639, 479},
      {1.5, 2.5, 3.5, 4.5, 2, 2, 4, 4},
      {700, 0, 800, 10, 1, 0, 0, 0},
      {0, -5, 10, -1, 1, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "FillBox " << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
    ClearScreen();
    FillBox(c.x1, c.y1, c.x2, c.y2, 6);
    const Extent filled = ExtentOf(6);
    const long long expectedCount =
        c.left > c.right ? 0 : (c.right - c.left + 1LL) * (c.bottom - c.top + 1LL);
    EXPECT_EQ(filled.count, expectedCount);
    if (expectedCount > 0) {
      EXPECT_EQ(filled.left, c.left);
      EXPECT_EQ(filled.top, c.top);
      EXPECT_EQ(filled.right, c.right);
      EXPECT_EQ(filled.bottom, c.bottom);
    }
  }
}

TEST_F(GraphicsTest, FillBoxCurtainCoversSixHundredThirtyFiveByFourHundredSixty) {
  FillBox(1, 1, 635, 460, 1);
  EXPECT_EQ(ExtentOf(1).count, 635 * 460);
  EXPECT_EQ(Pixel(0, 0), 0);
  EXPECT_EQ(Pixel(636, 1), 0);
  EXPECT_EQ(Pixel(1, 461), 0);
  EXPECT_EQ(Pixel(635, 460), 1);
}

TEST_F(GraphicsTest, LinesAreTheVisiblePixelsOfTheUnclippedLine) {
  const struct {
    int x1, y1, x2, y2;
  } lines[] = {
      {0, 10, 700, 110},     // runs off the right edge
      {700, 110, 0, 10},     // the same, drawn from the other end
      {-100, 479, 639, 0},   // in from the left, up to the corner
      {100, -50, 130, 530},  // steep, through the top and bottom edges
      {-1000, -1000, 2000, 1500},
      {639, 479, -3000, -20},  // long and shallow, backwards
      {320, 240, 320, 240},    // a single point
      {0, 0, 4, 1},            // ties on the way
      {10, 300, 13, 100},      // steep upwards
      {-5, 240, -5, 300},      // wholly off the screen
      {-20, -30, 660, 500},
  };
  for (const auto& l : lines) {
    SCOPED_TRACE(testing::Message()
                 << "line " << l.x1 << "," << l.y1 << " " << l.x2 << "," << l.y2);
    ClearScreen();
    DrawLine(l.x1, l.y1, l.x2, l.y2, 12);
    EXPECT_EQ(PixelsWith(12), ReferenceLine(l.x1, l.y1, l.x2, l.y2));
  }
}

TEST_F(GraphicsTest, LineToXSevenHundredDrawsUpToTheEdgeAndEveryColumnOnce) {
  DrawLine(0, 10, 700, 110, 12);
  const PixelSet drawn = PixelsWith(12);
  EXPECT_EQ(drawn.size(), 640u);
  EXPECT_EQ(drawn.begin()->first, 0);
  EXPECT_EQ(drawn.begin()->second, 10);
  EXPECT_EQ(drawn.rbegin()->first, 639);
}

TEST_F(GraphicsTest, LinesIncludeBothEndsAndAreTheSameFromEitherEnd) {
  const struct {
    int x1, y1, x2, y2;
  } lines[] = {{0, 0, 4, 1}, {10, 10, 30, 17}, {5, 100, 6, 20}, {600, 5, 3, 470}, {50, 50, 58, 46}};
  for (const auto& l : lines) {
    SCOPED_TRACE(testing::Message()
                 << "line " << l.x1 << "," << l.y1 << " " << l.x2 << "," << l.y2);
    ClearScreen();
    DrawLine(l.x1, l.y1, l.x2, l.y2, 3);
    const PixelSet forward = PixelsWith(3);
    ClearScreen();
    DrawLine(l.x2, l.y2, l.x1, l.y1, 3);
    EXPECT_EQ(PixelsWith(3), forward);
    EXPECT_TRUE(forward.count({l.x1, l.y1}));
    EXPECT_TRUE(forward.count({l.x2, l.y2}));
    const auto steps =
        static_cast<std::size_t>(std::max(std::abs(l.x2 - l.x1), std::abs(l.y2 - l.y1)));
    EXPECT_EQ(forward.size(), steps + 1);
  }
}

// Shapes reaching a billion pixels off the screen: only what lies on it is
// drawn. A drawing that walked the off-screen part pixel by pixel would not end
// within the test's timeout.
TEST_F(GraphicsTest, ShapesFarOffTheScreenAreClippedToIt) {
  DrawLine(-1e9, 240, 1e9, 240, 5);
  PixelSet row;
  for (int x = 0; x < kScreenWidth; ++x) row.insert({x, 240});
  EXPECT_EQ(PixelsWith(5), row);

  ClearScreen();
  DrawLine(-1e9, -1e9, 1e9, 1e9, 5);
  PixelSet diagonal;
  for (int t = 0; t < kScreenHeight; ++t) diagonal.insert({t, t});
  EXPECT_EQ(PixelsWith(5), diagonal);

  ClearScreen();
  DrawLine(1e9, 1e9, 1e9, -1e9, 5);
  DrawBox(-1e9, -1e9, 1e9, 1e9, 5);
  FillBox(-1e9, 1e9, 1e9, 480, 5);
  EXPECT_TRUE(PixelsWith(5).empty());

  // The top of a huge circle passes through the middle row of the screen.
  DrawCircle(320, 1e9, 1e9 - 240, 5);
  EXPECT_EQ(PixelsWith(5), row);
  ClearScreen();
  DrawCircle(320, 240, 1e9, 5);
  EXPECT_TRUE(PixelsWith(5).empty());
}

TEST_F(GraphicsTest, DrawBoxDrawsOnlyTheFourEdgesClipped) {
  DrawBox(20, 15, 10, 10, 7);
  EXPECT_EQ(PixelsWith(7).size(), 2u * 11u + 2u * 4u);
  EXPECT_EQ(Pixel(10, 10), 7);
  EXPECT_EQ(Pixel(20, 15), 7);
  EXPECT_EQ(Pixel(15, 10), 7);
  EXPECT_EQ(Pixel(10, 13), 7);
  EXPECT_EQ(Pixel(15, 12), 0);

  ClearScreen();
  DrawBox(-10, -10, 100, 100, 7);  // only the right and bottom edges are on the screen
  EXPECT_EQ(PixelsWith(7).size(), 101u + 101u - 1u);
  EXPECT_EQ(Pixel(100, 0), 7);
  EXPECT_EQ(Pixel(0, 100), 7);
  EXPECT_EQ(Pixel(0, 0), 0);
}

TEST_F(GraphicsTest, CirclesAreTheMidpointOutlineClipped) {
  const struct {
    int x, y, radius;
  } circles[] = {{320, 240, 0},  {320, 240, 1},   {320, 240, 2},    {320, 240, 3},  {320, 240, 5},
                 {320, 240, 30}, {320, 240, 100}, {320, 240, 239},  {200, 200, 30}, {5, 5, 30},
                 {630, 470, 50}, {320, -20, 100}, {-100, 240, 150}, {320, 240, 400}};
  for (const auto& c : circles) {
    SCOPED_TRACE(testing::Message() << "circle at " << c.x << "," << c.y << " radius " << c.radius);
    ClearScreen();
    DrawCircle(c.x, c.y, c.radius, 10);
    EXPECT_EQ(PixelsWith(10), ReferenceCircle(c.x, c.y, c.radius));
  }
}

TEST_F(GraphicsTest, CircleCentreAndRadiusAreRoundedHalfToEven) {
  DrawCircle(200.5, 99.5, 29.5, 4);  // centre (200, 100), radius 30
  EXPECT_EQ(PixelsWith(4), ReferenceCircle(200, 100, 30));
}

}  // namespace
}  // namespace vexa::test
