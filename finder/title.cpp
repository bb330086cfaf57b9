// The title sequence: the panel fades in out of black in shades of blue, the
// chip pictures and the title line appear, and after a pause a brightening blue
// curtain sweeps down the screen. Everything moves by colour-register loads and
// image puts; the /NOINTRO switch skips it all.
#include <cmath>
#include <cstdint>

#include "assets/asset_tables.h"
#include "finder/finder_rules.h"
#include "finder/finder_state.h"
#include "finder/steps.h"
#include "kit/asset_table.h"
#include "kit/color_register.h"
#include "kit/glyph_text.h"
#include "machine/services.h"

namespace vexa::finder {
namespace {

constexpr std::int16_t kCurtain = kPanelDarkBevel;  // the curtain shares the dark bevel's attribute

constexpr int kChipWords = 702;
constexpr std::int16_t kFadeSteps = 60;
constexpr std::int16_t kSweepLastRow = 460;
constexpr std::int16_t kSweepStep = 3;

void SetBlue(std::int16_t attribute, std::int16_t blue) {
  SetColorRegister(attribute, 0, 0, blue);
}

// The face starts brightening half-way through, the dark bevel at three quarters;
// until then both hold blue 1.
std::int16_t DelayedShade(std::int16_t step, std::int16_t delay) {
  const std::int16_t shade = static_cast<std::int16_t>(step - delay);
  return shade < 2 ? std::int16_t{1} : shade;
}

void FadeInPanel() {
  FinderState& finder = TheFinder();
  SetBlue(kPanelLightBevel, 0);
  SetBlue(kPanelFace, 0);
  SetBlue(kPanelDarkBevel, 0);
  PutImage(272, 170, finder.panel, kPutReplace);
  for (std::int16_t i = 1; i <= kFadeSteps; ++i) {
    const std::int16_t a = DelayedShade(i, 30);
    const std::int16_t b = DelayedShade(i, 45);
    SetBlue(kPanelLightBevel, i);
    SetBlue(kPanelFace, a);
    SetBlue(kPanelDarkBevel, b);
  }
  ReleaseImage(finder.panel);
}

void ShowChips() {
  FinderState& finder = TheFinder();
  finder.i286 = ReadAssetTable(kChipWords);
  finder.i386 = ReadAssetTable(kChipWords);
  finder.i486 = ReadAssetTable(kChipWords);
  PutImage(200, 300, finder.i286, kPutReplace);
  PutImage(300, 300, finder.i386, kPutReplace);
  PutImage(400, 300, finder.i486, kPutReplace);
}

void LetterTitle() {
  DrawGlyphText("Vexa Lum finder for VexWin - V3.0beta", 102, 215, 0, 0, 0, 0, 0, 0, 60);
}

// Every pass fills the whole curtain again from the top, three rows further down
// and a little brighter.
void SweepCurtain() {
  for (std::int16_t y = 1; y <= kSweepLastRow; y = static_cast<std::int16_t>(y + kSweepStep)) {
    SetBlue(kCurtain, static_cast<std::int16_t>(std::floor(y / 8.0)));
    FillBox(1, 1, 635, y, kCurtain);
  }
}

}  // namespace

Step PlayTitle() {
  SetGraphicsMode();
  if (SkipsTitle(CommandLine())) return Step::kMainScreen;
  FadeInPanel();
  ShowChips();
  LetterTitle();
  Pause(2);
  SweepCurtain();
  return Step::kMainScreen;
}

}  // namespace vexa::finder
