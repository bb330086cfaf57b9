// Window styles and colour effects: a grid of six windows redrawn with wider
// borders and in colour schemes, a label window, then every colour but black
// changed at random fifteen times and three registers ramped.
#include <cstdint>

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
  PrintAt(13, 25, pair[0]);
  PrintAt(14, 25, pair[1]);
  Pause(2);
}

// A random colour component 0 to 61.
std::int16_t RandomComponent() {
  return static_cast<std::int16_t>(RoundHalfEven(61 * RandomFraction()));
}

void LoadRandomColors() {
  for (int pass = 0; pass < kRandomPasses; ++pass) {
    for (std::int16_t attribute = 1; attribute <= 15; ++attribute) {
      const std::int16_t red = RandomComponent();
      const std::int16_t green = RandomComponent();
      const std::int16_t blue = RandomComponent();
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
  constexpr std::int16_t kGrey = 7;
  constexpr std::int16_t kWhite = 15;
  constexpr std::int16_t kBlack = 0;
  constexpr std::int16_t kNone = 0;
  for (std::int16_t c = 1; c <= 60; ++c) SetColorRegister(kGrey, c, kNone, kNone);
  for (std::int16_t c = 1; c <= 60; ++c) SetColorRegister(kWhite, kNone, c, kNone);
  for (std::int16_t c = 1; c <= 60; ++c) SetColorRegister(kBlack, kNone, kNone, c);
  Pause(2);
  RestoreDefaultColors();
  ClearScreen();
}

}  // namespace vexa::demo
