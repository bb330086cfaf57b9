#include "host/terminal/half_blocks.h"

#include <cstddef>
#include <optional>
#include <utility>

#include "host/terminal/terminal_output.h"

namespace vexa {
namespace {

constexpr char kUpperHalfBlock[] = "\xe2\x96\x80";  // U+2580 in UTF-8

// Cells that did not change but lie between changed ones are written again when
// there are at most this many: cheaper than moving the cursor past them.
constexpr int kLongestGapRewritten = 3;

}  // namespace

void HalfBlockEncoder::Encode(const IndexedPicture& picture, const ScreenPlan& plan,
                              std::string& out) {
  const int columns = picture.width;
  const int rows = (picture.height + 1) / 2;
  const bool whole = cells_.empty() || !(plan == lastPlan_);
  std::vector<Cell> cells(static_cast<std::size_t>(columns * rows));
  for (int row = 0; row < rows; ++row) {
    for (int x = 0; x < columns; ++x) {
      const int upperY = 2 * row;
      const int lowerY = upperY + 1;
      Cell& cell = cells[static_cast<std::size_t>(row * columns + x)];
      cell.upper = picture.palette[picture.pixels[static_cast<std::size_t>(upperY * columns + x)]];
      // An odd height leaves the last row's lower half in the upper's colour.
      cell.lower =
          lowerY < picture.height
              ? picture.palette[picture.pixels[static_cast<std::size_t>(lowerY * columns + x)]]
              : cell.upper;
    }
  }

  for (int row = 0; row < rows; ++row) {
    // The pen as this row's output has left it; unknown at the start of each row.
    std::optional<Rgb> foreground;
    std::optional<Rgb> background;
    int written = -1;  // the column after the last one written on this row
    for (int x = 0; x < columns; ++x) {
      const std::size_t at = static_cast<std::size_t>(row * columns + x);
      if (!whole && cells[at] == cells_[at]) continue;
      // Up to a few unchanged cells since the last write are written again.
      int from = x;
      if (written >= 0 && x - written <= kLongestGapRewritten) {
        from = written;
      } else {
        AppendMoveTo(out, plan.row + row, plan.column + x);
      }
      for (int c = from; c <= x; ++c) {
        const Cell& cell = cells[static_cast<std::size_t>(row * columns + c)];
        if (cell.upper == cell.lower) {
          if (background != cell.lower) AppendBackground(out, cell.lower);
          background = cell.lower;
          out += ' ';
          continue;
        }
        if (foreground != cell.upper && background != cell.lower) {
          AppendColors(out, cell.upper, cell.lower);
        } else if (foreground != cell.upper) {
          AppendForeground(out, cell.upper);
        } else if (background != cell.lower) {
          AppendBackground(out, cell.lower);
        }
        foreground = cell.upper;
        background = cell.lower;
        out += kUpperHalfBlock;
      }
      written = x + 1;
    }
  }
  cells_ = std::move(cells);
  lastPlan_ = plan;
}

}  // namespace vexa
