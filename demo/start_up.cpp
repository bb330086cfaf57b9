// Start-up: the image blocks, the font and the panel, then the panel fading in
// on an otherwise black screen.
#include <cstdint>
#include <string_view>

#include "assets/asset_tables.h"
#include "demo/demo.h"
#include "demo/demo_state.h"
#include "demo/panel_shade.h"
#include "kit/asset_table.h"
#include "kit/color_register.h"
#include "kit/glyph_table.h"
#include "machine/services.h"

namespace vexa::demo {
namespace {

// The characters of the demo's glyph tables, in stored order.
constexpr std::string_view kGlyphOrder = "ABCDEFGHIJKLMNOPQRSTUVWXYZ!.?,-\\";

}  // namespace

void RunStartUp() {
  SeedRandom();
  for (int n = 1; n <= kScreenSaveBlockCount; ++n) {
    ScreenSaveBlock(n) = AllocateImage(kScreenSaveWords);
  }

  UseAssetTables(VexdemoAssetTables());
  for (const char character : kGlyphOrder) {
    SetGlyph(static_cast<unsigned char>(character), ReadAssetTable(kGlyphWords));
  }
  TheDemo().panel = ReadAssetTable(kPanelWords);

  SetGraphicsMode();
  // The panel goes on the screen while its three colours are black.
  constexpr std::int16_t kBlack = 0;
  for (const std::int16_t attribute : {kPanelLightBevel, kPanelFace, kPanelDarkBevel}) {
    SetColorRegister(attribute, kBlack, kBlack, kBlack);
  }
  PutImage(272, 170, TheDemo().panel, kPutReplace);
  for (std::int16_t c = 1; c <= 60; ++c) ShadePanel(c);
}

}  // namespace vexa::demo
