/*
 * Settles how the graphics screen is drawn and where a screen goes on the terminal, by arithmetic
 * alone, with no terminal output. A mode read from the setting, or none, goes into
 * ChooseTerminalMode, and the mode that comes out goes with the terminal's size into PlanScreen.
 * The resulting plan holds either a place and picture size or the reason nothing can be drawn,
 * which NoticeText turns into words. Nothing is kept between calls, so a new size just needs a new
 * plan.
 */
#include "host/terminal/terminal_layout.h"

#include <algorithm>

#include "host/terminal/sixel.h"
#include "machine/services.h"

namespace vexa {

std::optional<TerminalMode> ReadTerminalMode(const std::optional<std::string>& value) {
  if (!value || value->empty()) return std::nullopt;
  for (const TerminalMode mode :
       {TerminalMode::kKitty, TerminalMode::kSixel, TerminalMode::kBlocks, TerminalMode::kText}) {
    // The match is exact, so "Kitty" with a capital is refused like any unknown word.
    if (*value == TerminalModeName(mode)) return mode;
  }
  // No return follows, so this relies on Refuse not coming back.
  Refuse("VEXA_TERMINAL must be \"kitty\", \"sixel\", \"blocks\" or \"text\", not \"" + *value +
         "\"");
}

const char* TerminalModeName(TerminalMode mode) {
  switch (mode) {
    case TerminalMode::kKitty:
      return "kitty";
    case TerminalMode::kSixel:
      return "sixel";
    case TerminalMode::kBlocks:
      return "blocks";
    case TerminalMode::kText:
      return "text";
  }
  return "";
}

// A forced mode wins without a look at the capabilities. Text-only mode comes out only when
// forced.
TerminalMode ChooseTerminalMode(const std::optional<TerminalMode>& forced,
                                const TerminalCapabilities& capabilities) {
  if (forced) return *forced;
  if (capabilities.kittyGraphics) return TerminalMode::kKitty;
  if (capabilities.sixel && capabilities.cellWidth > 0 && capabilities.cellHeight > 0) {
    return TerminalMode::kSixel;
  }
  return TerminalMode::kBlocks;
}

namespace {

// The first cell of `used` cells centred in `room` (1-based).
int Centred(int room, int used) {
  // A screen larger than its room starts at cell 1 instead of before it. With 30 rows and 25 used,
  // 5 / 2 + 1 gives row 3, and the odd row left over falls below.
  return std::max(room - used, 0) / 2 + 1;
}

ScreenPlan TooSmall(int columns, int rows) {
  ScreenPlan plan;
  plan.kind = ScreenPlan::Kind::kTooSmall;
  plan.neededColumns = columns;
  plan.neededRows = rows;
  return plan;
}

}  // namespace

ScreenPlan PlanScreen(ScreenMode screen, TerminalMode mode, const TerminalSize& size) {
  ScreenPlan plan;
  // Decided before the mode is looked at, since the text screen is drawn the same way in each.
  if (screen == ScreenMode::kText) {
    if (size.columns < kTextColumns || size.rows < kTextRows) {
      return TooSmall(kTextColumns, kTextRows);
    }
    plan.kind = ScreenPlan::Kind::kText;
    plan.row = Centred(size.rows, kTextRows);
    plan.column = Centred(size.columns, kTextColumns);
    return plan;
  }
  const int cellWidth = size.cellWidth > 0 ? size.cellWidth : kAssumedCellWidth;
  const int cellHeight = size.cellHeight > 0 ? size.cellHeight : kAssumedCellHeight;
  switch (mode) {
    case TerminalMode::kText:
      plan.kind = ScreenPlan::Kind::kNotShown;
      return plan;
    case TerminalMode::kBlocks: {
      // Checked first because FitWithin never returns less than 1 x 1, even for no room.
      if (size.columns < 1 || size.rows < 1) return TooSmall(1, 1);
      plan.kind = ScreenPlan::Kind::kHalfBlocks;
      // On 80 x 24 cells the room is 80 x 48 pixels, so 640 x 480 becomes 64 x 48, placed at row
      // 1, column 9.
      plan.picture = FitWithin(kScreenWidth, kScreenHeight, size.columns, 2 * size.rows);
      // Rounded up, as an odd last pixel row still takes a whole cell row.
      plan.row = Centred(size.rows, (plan.picture.height + 1) / 2);
      plan.column = Centred(size.columns, plan.picture.width);
      return plan;
    }
    case TerminalMode::kKitty:
    case TerminalMode::kSixel: {
      const bool sixel = mode == TerminalMode::kSixel;
      // A sixel picture keeps the bottom row free, where the cursor lands after it.
      const int rows = sixel ? size.rows - 1 : size.rows;
      if (size.columns < 1 || rows < 1) return TooSmall(1, sixel ? 2 : 1);
      plan.kind = sixel ? ScreenPlan::Kind::kSixel : ScreenPlan::Kind::kKitty;
      plan.picture =
          FitWithin(kScreenWidth, kScreenHeight, size.columns * cellWidth, rows * cellHeight);
      plan.cellHeight = cellHeight;
      plan.row = Centred(rows, SixelRowsCovered(plan.picture.height, cellHeight));
      // A partly covered cell counts as used: 490 pixels in cells 8 wide take 62 columns.
      plan.column = Centred(size.columns, (plan.picture.width + cellWidth - 1) / cellWidth);
      return plan;
    }
  }
  return plan;
}

std::string NoticeText(const ScreenPlan& plan, const TerminalSize& size) {
  if (plan.kind == ScreenPlan::Kind::kTooSmall) {
    return "This screen needs a terminal of at least " + std::to_string(plan.neededColumns) +
           " x " + std::to_string(plan.neededRows) + " cells; this one has " +
           std::to_string(size.columns) + " x " + std::to_string(size.rows) + ".";
  }
  if (plan.kind == ScreenPlan::Kind::kNotShown) {
    return "A graphics screen is showing; VEXA_TERMINAL=text draws no pictures.";
  }
  return {};
}

}  // namespace vexa
