// The demo's image blocks besides the font: four screen-save blocks and the
// panel. All are allocated at start-up and live for the whole run.
#pragma once

#include "machine/services.h"

namespace vexa::demo {

// Enough for every rectangle the demo copies; the largest, 350 x 350, needs 30802.
inline constexpr int kScreenSaveWords = 31000;
inline constexpr int kScreenSaveBlockCount = 4;
inline constexpr int kPanelWords = 2602;  // 100 x 100

// Screen-save block n, 1 to 4.
ImageBlock& ScreenSaveBlock(int n);
ImageBlock& Panel();

}  // namespace vexa::demo
