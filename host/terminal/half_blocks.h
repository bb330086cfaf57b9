// The graphics screen in Unicode half blocks: each cell shows two pixels, the
// upper in the foreground colour of U+2580 (upper half block), the lower in the
// background, both given exactly as 24-bit colours. The picture is scaled to the
// terminal's cells by nearest neighbour (terminal_layout.h says where it goes).
#pragma once

#include <string>
#include <vector>

#include "host/terminal/terminal_layout.h"
#include "host/terminal/terminal_picture.h"

namespace vexa {

class HalfBlockEncoder {
 public:
  // Appends the cells of `picture` (already at plan.picture's size) that differ
  // from the last frame, the picture's top-left at the plan's cell. A cell whose
  // two pixels have one colour is a blank on that background.
  void Encode(const IndexedPicture& picture, const ScreenPlan& plan, std::string& out);

  // The next frame is sent whole (the screen was cleared or the terminal resized).
  void Forget() { cells_.clear(); }

 private:
  struct Cell {
    Rgb upper;
    Rgb lower;
    friend bool operator==(const Cell&, const Cell&) = default;
  };
  std::vector<Cell> cells_;  // the last frame's, row-major; empty before the first
  ScreenPlan lastPlan_;
};

}  // namespace vexa
