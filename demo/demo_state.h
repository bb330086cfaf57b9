// What the demo's scenes share for the whole run: its image blocks besides the
// font, four screen-save blocks and the panel, all allocated at start-up.
#pragma once

#include <array>

#include "machine/services.h"

namespace vexa::demo {

// Enough for every rectangle the demo copies; the largest, 350 x 350, needs 30802.
inline constexpr int kScreenSaveWords = 31000;
inline constexpr int kScreenSaveBlockCount = 4;
inline constexpr int kPanelWords = 2602;  // 100 x 100

struct DemoState {
  // Screen-save blocks 1 to 4 at indexes 0 to 3.
  std::array<ImageBlock, kScreenSaveBlockCount> screenSaveBlocks;
  ImageBlock panel;
};

DemoState& TheDemo();

// Screen-save block n, 1 to 4, of TheDemo().
ImageBlock& ScreenSaveBlock(int n);

}  // namespace vexa::demo
