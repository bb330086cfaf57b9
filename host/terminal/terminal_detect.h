// Asking the terminal what it can do. The host writes the queries at once and
// reads the answers until the device attributes' answer, which every terminal
// gives and gives last (terminals answer in order); a terminal that stays silent
// is given a short time (kDetectionTimeout) and taken to offer nothing.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "host/terminal/terminal_input.h"
#include "host/terminal/terminal_layout.h"

namespace vexa {

// Long enough for a slow remote link; answers take well under a millisecond to a
// few milliseconds locally.
inline constexpr std::chrono::milliseconds kDetectionTimeout{1000};

// The queries: kitty's graphics query (a 1 x 1 image that is only checked, never
// kept), its keyboard protocol's flags, the cell and text area sizes in pixels
// (CSI 16 t, CSI 14 t), xterm's graphics geometry (CSI ? 2 ; 1 ; 0 S, which it
// answers where it refuses the others), and the device attributes (DA1) last.
std::string DetectionQueries();

// The device attributes' query alone: sent after each frame, its answer tells that
// the terminal has taken the frame (output pacing).
inline constexpr char kDeviceAttributesQuery[] = "\x1b[c";

// What the kernel tells of the terminal's size (TIOCGWINSZ): cells, and pixels
// where the terminal fills them in (0 otherwise).
struct WindowSize {
  int columns = 0;
  int rows = 0;
  int widthPixels = 0;
  int heightPixels = 0;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// Gathers the answers to the queries as they come.
class TerminalDetection {
 public:
  void Take(const TerminalReply& reply);

  // The device attributes' answer came: nothing more will.
  bool Complete() const { return complete_; }

  // What the answers told, with the cell size from the best source there is: the
  // cell size itself, else the text area's or the window's or the graphics
  // geometry's pixels shared among the cells `window` has.
  TerminalCapabilities Capabilities(const WindowSize& window) const;

 private:
  bool complete_ = false;
  TerminalCapabilities told_;
  int cellWidth_ = 0;
  int cellHeight_ = 0;
  int areaWidth_ = 0;
  int areaHeight_ = 0;
  int geometryWidth_ = 0;
  int geometryHeight_ = 0;
};

// The terminal's size for the layout: the window's cells, and the cell size the
// capabilities give.
TerminalSize TerminalSizeOf(const WindowSize& window, const TerminalCapabilities& capabilities);

}  // namespace vexa
