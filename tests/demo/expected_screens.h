// What the demo's graphics screen must hold at each of its pauses where every
// pixel is fixed, drawn in this process with the display services and the kit
// from the steps and geometry the demo is built to. Each picture starts from a
// fresh machine and replays only what is still visible, so a scene that leaves
// anything behind (a remnant of an earlier page, a label that should be gone)
// does not match.
#pragma once

#include <cstdint>
#include <vector>

namespace vexa::test {

using ScreenPixels = std::vector<std::uint8_t>;  // 640 x 480 attributes, row-major

ScreenPixels PanelWithFirstLine();       // line 1 lettered, before its sweep
ScreenPixels PanelWithSecondLine();      // line 1 swept, line 2 lettered
ScreenPixels PanelWithBothSwept();       // line 2 swept
ScreenPixels InformationPage(int page);  // 1 to 3, each printed alone
ScreenPixels OverlapWindow();            // the overlap window with its two boxes
ScreenPixels InformationInFront();       // the information window over the overlap window
ScreenPixels MoveWindowWithLabel();      // before the drag
ScreenPixels DroppedWindow();            // the move window at (188, 188)
ScreenPixels PopupMenuWithLabel();
ScreenPixels WindowStyles(int pair);  // the grid and label window with text pair 1 or 2
ScreenPixels CreditsPage(int page);   // 1 to 3, each printed alone

}  // namespace vexa::test
