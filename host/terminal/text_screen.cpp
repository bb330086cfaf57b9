#include "host/terminal/text_screen.h"

#include <cstddef>
#include <utility>

#include "host/terminal/terminal_output.h"
#include "machine/cp437.h"

namespace vexa {
namespace {

// As for half blocks: short runs of unchanged cells are cheaper written again
// than moved past.
constexpr int kLongestGapRewritten = 3;

}  // namespace

void TextScreenEncoder::Forget() {
  cells_.clear();
  cursor_.reset();
  cursorKnown_ = false;
}

void TextScreenEncoder::Encode(const TextScreen& screen, const Palette& palette,
                               const std::optional<TextCursor>& cursor, const ScreenPlan& plan,
                               std::string& out) {
  const bool whole = cells_.empty() || !(plan == lastPlan_);
  std::vector<Cell> cells(screen.cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const TextCell& cell = screen.cells[i];
    cells[i] = {cell.character, palette[cell.attribute & 0x0F], palette[cell.attribute >> 4]};
  }

  bool moved = false;  // the terminal's cursor was moved by writing cells
  for (int row = 0; row < kTextRows; ++row) {
    std::optional<Rgb> foreground;
    std::optional<Rgb> background;
    int written = -1;
    for (int column = 0; column < kTextColumns; ++column) {
      const std::size_t at = CellIndex(row, column);
      if (!whole && cells[at] == cells_[at]) continue;
      if (!moved && cursorKnown_ && cursor_) out += kHideCursor;  // no cursor seen jumping
      moved = true;
      int from = column;
      if (written >= 0 && column - written <= kLongestGapRewritten) {
        from = written;
      } else {
        AppendMoveTo(out, plan.row + row, plan.column + column);
      }
      for (int c = from; c <= column; ++c) {
        const Cell& cell = cells[CellIndex(row, c)];
        if (foreground != cell.foreground && background != cell.background) {
          AppendColors(out, cell.foreground, cell.background);
        } else if (foreground != cell.foreground) {
          AppendForeground(out, cell.foreground);
        } else if (background != cell.background) {
          AppendBackground(out, cell.background);
        }
        foreground = cell.foreground;
        background = cell.background;
        AppendUtf8(out, UnicodeFromCp437(cell.character));
      }
      written = column + 1;
    }
  }

  // The cursor: moved back where it belongs after writing, shown or hidden as it
  // changed.
  if (cursor) {
    if (moved || !cursorKnown_ || cursor_ != cursor) {
      AppendMoveTo(out, plan.row + cursor->row - 1, plan.column + cursor->column - 1);
    }
    if (moved || !cursorKnown_ || !cursor_) out += kShowCursor;
  } else if (!cursorKnown_ || (cursor_ && !moved)) {  // writing hid a shown one already
    out += kHideCursor;
  }
  cursor_ = cursor;
  cursorKnown_ = true;
  cells_ = std::move(cells);
  lastPlan_ = plan;
}

}  // namespace vexa
