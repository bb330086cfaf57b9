// The windows the demo draws, each given as the eight values of the kit's earlier
// DrawWindow form (black client area).
#pragma once

#include "kit/window.h"

namespace vexa::demo {

struct DemoWindow {
  float top;
  float left;
  float height;
  float width;
  float border;
  float frameColor;
  float lightColor;
  float darkColor;
};

// The full-screen window of the window scenes and the credits.
inline constexpr DemoWindow kMainWindow = {15, 0, 430, 638, 3, 7, 15, 8};

inline void Draw(const DemoWindow& window) {
  DrawWindow(window.top, window.left, window.height, window.width, window.border, window.frameColor,
             window.lightColor, window.darkColor);
}

}  // namespace vexa::demo
