// A stack of raised bars at a pitch of 22 rows: the body of the pop-up menu.
#include "kit/menu_bars.h"

#include "machine/services.h"

namespace vexa {

void DrawMenuBars(const float& top, const float& left, const float& barColor,
                  const float& lightColor, const float& darkColor, const float& count) {
  const int bar = RoundHalfEven(barColor);
  const int light = RoundHalfEven(lightColor);
  const int dark = RoundHalfEven(darkColor);

  float barTop = top;
  float barBottom = top + 20;
  const float right = left + 100;
  // A single-precision counter compared with count: below 1 draws nothing, 2.5 draws two.
  for (float i = 1; i <= count; i = i + 1) {
    FillBox(left, barTop, right, barBottom, bar);
    DrawLine(left + 1, barBottom + 1, right - 1, barBottom + 1, dark);
    DrawLine(left + 1, barTop, right - 1, barTop,
             light);  // the top row's end pixels stay bar colour
    barTop = barBottom + 2;
    barBottom = barBottom + 22;
  }
  SetTextColor(10);
}

}  // namespace vexa
