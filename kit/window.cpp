// Windows of the kit's look, painted in layers: frame, client area, title stripes,
// close box, drop shadow, client rim. Positions are single precision and reach the
// display unrounded (it rounds each line's ends); colours are rounded here.
#include "kit/window.h"

#include "machine/services.h"

namespace vexa {
namespace {

constexpr int kBlack = 0;

// One pass of title stripes: every third row from T + firstRow, six rows in all.
void DrawStripePass(float top, float left, float width, float firstRow, int attribute) {
  for (float k = firstRow; k <= 18; k = k + 3) {
    DrawLine(left + 32, top + k, left + width - 45, top + k, attribute);
  }
}

}  // namespace

void DrawWindow(const float& top, const float& left, const float& height, const float& width,
                const float& border, const float& frameColor, const float& lightColor,
                const float& darkColor, const float& clientColor) {
  // The names of the window geometry: T, L, H, W and B.
  const float t = top;
  const float l = left;
  const float h = height;
  const float w = width;
  const float b = border;
  const int frame = RoundHalfEven(frameColor);
  const int light = RoundHalfEven(lightColor);
  const int dark = RoundHalfEven(darkColor);
  const int client = RoundHalfEven(clientColor);

  FillBox(l, t, l + w, t + h, frame);
  FillBox(l + b, t + 20, l + w - b, t + h - b, client);

  DrawStripePass(t, l, w, 1, light);
  DrawStripePass(t, l, w, 2, kBlack);
  DrawStripePass(t, l, w, 3, dark);

  // Close box: light top and left edges, black bottom and right edges set two
  // pixels in from the light edges' ends, so that it looks raised.
  DrawLine(l + 3, t + 2, l + 19, t + 2, light);
  DrawLine(l + 3, t + 2, l + 3, t + 15, light);
  DrawLine(l + 5, t + 17, l + 21, t + 17, kBlack);
  DrawLine(l + 21, t + 17, l + 21, t + 4, kBlack);

  DrawLine(l, t + h + 1, l + w, t + h + 1, dark);
  DrawLine(l + w + 1, t + h + 1, l + w + 1, t, dark);

  DrawLine(l + b, t + 20, l + b, t + h - b, light);
  DrawLine(l + b, t + h - b, l + w - b, t + h - b, light);
}

void DrawWindow(const float& top, const float& left, const float& height, const float& width,
                const float& border, const float& frameColor, const float& lightColor,
                const float& darkColor) {
  const float blackClient = 0;
  DrawWindow(top, left, height, width, border, frameColor, lightColor, darkColor, blackClient);
}

}  // namespace vexa
