#include "demo/panel_shade.h"

#include "kit/color_register.h"

namespace vexa::demo {

void ShadePanel(int c) {
  int a = c - 30;
  if (a < 2) a = 1;
  int b = c - 45;
  if (b < 2) b = 1;
  SetColorRegister(11, 0, 0, c);
  SetColorRegister(3, 0, 0, a);
  SetColorRegister(1, 0, 0, b);
}

}  // namespace vexa::demo
