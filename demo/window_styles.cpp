// Window styles and colour effects: a grid of six windows redrawn with wider
// borders and in colour schemes, a label window, then every colour but black
// changed at random fifteen times and three registers ramped.
#include "demo/demo.h"
#include "demo/demo_window.h"
#include "demo/texts.h"
#include "kit/color_register.h"
#include "machine/services.h"

namespace vexa::demo {
namespace {

constexpr DemoWindow kBorderWindows[] = {
    {1, 1, 200, 200, 18, 7, 15, 8},
    {1, 205, 200, 200, 12, 7, 15, 8},
    {1, 409, 200, 200, 6, 7, 15, 8},
};
constexpr DemoWindow kSchemeWindows[] = {
    {204, 1, 200, 200, 3, 9, 11, 1},
    {204, 205, 200, 200, 3, 2, 10, 0},
    {204, 409, 200, 200, 3, 4, 12, 0},
};
constexpr DemoWindow kLabelWindow = {150, 150, 100, 300, 3, 5, 13, 0};

constexpr int kRandomPasses = 15;

void DrawGrid() {
  for (float left = 1; left <= 600; left += 204) {
    Draw({1, left, 200, 200, 3, 7, 15, 8});
    Draw({204, left, 200, 200, 3, 7, 15, 8});
  }
}

// The labels take the text colour the scene finds.
void ShowLabel(const TextPair& pair) {
  LocateCursor(13, 25);
  PrintText(pair[0], true);
  LocateCursor(14, 25);
  PrintText(pair[1], true);
  Pause(2);
}

// A random colour component 0 to 61.
int RandomComponent() {
  return RoundHalfEven(61 * RandomFraction());
}

void LoadRandomColors() {
  for (int pass = 0; pass < kRandomPasses; ++pass) {
    for (int attribute = 1; attribute <= 15; ++attribute) {
      const int red = RandomComponent();
      const int green = RandomComponent();
      const int blue = RandomComponent();
      SetColorRegister(attribute, red, green, blue);
    }
  }
}

}  // namespace

void ShowWindowStyles() {
  DrawGrid();
  for (const DemoWindow& window : kBorderWindows) Draw(window);
  for (const DemoWindow& window : kSchemeWindows) Draw(window);
  Draw(kLabelWindow);
  for (const TextPair& pair : kStylesPairs) ShowLabel(pair);

  LoadRandomColors();
  RestoreDefaultColors();
  // Grey frames turn red, white lines green, and everything black blue.
  for (int c = 1; c <= 60; ++c) SetColorRegister(7, c, 0, 0);
  for (int c = 1; c <= 60; ++c) SetColorRegister(15, 0, c, 0);
  for (int c = 1; c <= 60; ++c) SetColorRegister(0, 0, 0, c);
  Pause(2);
  RestoreDefaultColors();
  ClearScreen();
}

}  // namespace vexa::demo
