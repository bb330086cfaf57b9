// Start-up: the image blocks, the font and the panel, then the panel fading in
// on an otherwise black screen.
#include <string_view>

#include "assets/asset_tables.h"
#include "demo/demo.h"
#include "demo/demo_blocks.h"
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
    Glyph(static_cast<unsigned char>(character)) = ReadAssetTable(kGlyphWords);
  }
  Panel() = ReadAssetTable(kPanelWords);

  SetGraphicsMode();
  // The panel goes on the screen while its three colours are black.
  SetColorRegister(11, 0, 0, 0);
  SetColorRegister(3, 0, 0, 0);
  SetColorRegister(1, 0, 0, 0);
  PutImage(272, 170, Panel(), kPutReplace);
  for (int c = 1; c <= 60; ++c) ShadePanel(c);
}

}  // namespace vexa::demo
