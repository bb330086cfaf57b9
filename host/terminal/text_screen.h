// The 80 x 25 text screen as characters: code page 437 as Unicode (the graphic
// symbols of 0x01-0x1F and 0x7F too), each cell's foreground and background as
// 24-bit colours of the colour registers, and the terminal's own cursor where the
// machine's is while one is shown. Only the cells that changed are written again.
// The terminal must not wrap at its right edge (the session turns autowrap off),
// so that writing the last cell never scrolls.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/terminal/terminal_layout.h"
#include "host/terminal/terminal_picture.h"

namespace vexa {

class TextScreenEncoder {
 public:
  // Appends what changed since the last frame: the cells, then the cursor, which
  // is shown at `cursor` (1-based, on the screen) or hidden when there is none.
  // The screen's top-left goes to the plan's cell. Appends nothing when nothing
  // changed.
  void Encode(const TextScreen& screen, const Palette& palette,
              const std::optional<TextCursor>& cursor, const ScreenPlan& plan, std::string& out);

  // The next frame is sent whole, and the cursor's state is not known (the screen
  // was cleared, the terminal resized or given back and taken again).
  void Forget();

 private:
  struct Cell {
    std::uint8_t character = 0;
    Rgb foreground;
    Rgb background;
    friend bool operator==(const Cell&, const Cell&) = default;
  };
  std::vector<Cell> cells_;  // the last frame's; empty before the first
  ScreenPlan lastPlan_;
  std::optional<TextCursor> cursor_;  // where the terminal's cursor was left shown
  bool cursorKnown_ = false;
};

// The terminal's cursor: hidden, shown (DECTCEM).
inline constexpr char kHideCursor[] = "\x1b[?25l";
inline constexpr char kShowCursor[] = "\x1b[?25h";

}  // namespace vexa
