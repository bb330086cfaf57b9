/*
 * Turns one fade step into three blue register loads, the face and dark bevel lagging behind the
 * light bevel.
 */
#include "demo/panel_shade.h"

#include "assets/asset_tables.h"
#include "kit/color_register.h"

namespace vexa::demo {
namespace {

// Passed as red and green, so that blue alone varies.
constexpr std::int16_t kNoBlue = 0;

// Blue `c - delay`, held at 1 until it passes 1.
std::int16_t DelayedBlue(std::int16_t c, std::int16_t delay) {
  const std::int16_t blue = static_cast<std::int16_t>(c - delay);
  // With delay 30, c = 20 gives -10 and is held at 1; c = 32 gives 2.
  return blue < 2 ? std::int16_t{1} : blue;
}

}  // namespace

// At c = 60 the blues are 60, 30 and 15; at c = 1 all three are 1, not black.
void ShadePanel(std::int16_t c) {
  const std::int16_t faceBlue = DelayedBlue(c, 30);
  const std::int16_t darkBevelBlue = DelayedBlue(c, 45);
  SetColorRegister(kPanelLightBevel, kNoBlue, kNoBlue, c);
  SetColorRegister(kPanelFace, kNoBlue, kNoBlue, faceBlue);
  SetColorRegister(kPanelDarkBevel, kNoBlue, kNoBlue, darkBevelBlue);
}

}  // namespace vexa::demo
