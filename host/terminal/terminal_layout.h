// What the terminal shows and where: the choice of how the graphics screen is
// drawn, and where each screen goes at the terminal's size. Pure decisions.
#pragma once

#include <optional>
#include <string>

#include "host/terminal/terminal_picture.h"

namespace vexa {

// How the graphics screen is drawn: kitty's graphics protocol, sixel images,
// Unicode half blocks (two pixels a cell), or not at all (text only: a notice
// stands in its place). The text screen is text in every mode.
enum class TerminalMode { kKitty, kSixel, kBlocks, kText };

// VEXA_TERMINAL: "kitty", "sixel", "blocks" or "text" force that mode; unset (or
// empty) leaves the choice to the terminal's answers (nullopt). Refuses
// (services.h) any other value, naming it.
std::optional<TerminalMode> ReadTerminalMode(const std::optional<std::string>& value);

const char* TerminalModeName(TerminalMode mode);

// What the terminal told of itself when asked (terminal_detect.h).
struct TerminalCapabilities {
  bool answered = false;       // it answered the device attributes at all
  bool sixel = false;          // device attributes with attribute 4
  bool kittyGraphics = false;  // the graphics query answered OK
  bool kittyKeyboard = false;  // the keyboard protocol's flags query answered
  int cellWidth = 0;           // pixels, 0 when unknown
  int cellHeight = 0;
  friend bool operator==(const TerminalCapabilities&, const TerminalCapabilities&) = default;
};

// The mode for a terminal: the forced one, else kitty graphics where answered,
// else sixel where offered and the cell size is known (bands are placed by cell
// rows), else half blocks.
TerminalMode ChooseTerminalMode(const std::optional<TerminalMode>& forced,
                                const TerminalCapabilities& capabilities);

// The terminal's size in cells, and one cell's in pixels (0 when unknown).
struct TerminalSize {
  int columns = 0;
  int rows = 0;
  int cellWidth = 0;
  int cellHeight = 0;
  friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

// The cell size assumed for a picture mode that was forced on a terminal that
// does not tell its own.
inline constexpr int kAssumedCellWidth = 8;
inline constexpr int kAssumedCellHeight = 16;

struct ScreenPlan {
  enum class Kind {
    kText,        // the 80 x 25 text screen as characters
    kKitty,       // the graphics screen as one kitty image
    kSixel,       // the graphics screen as sixel bands
    kHalfBlocks,  // the graphics screen as half blocks
    kNotShown,    // the graphics screen in text-only mode: a notice instead
    kTooSmall,    // the terminal cannot show this screen: a notice asks for more room
  };
  Kind kind = Kind::kText;
  // Where the screen's top-left corner goes (1-based cell), and for the pictures
  // the size the graphics screen is sent at (scaled down to fit, never up).
  int row = 1;
  int column = 1;
  PictureSize picture{};
  int cellHeight = 0;  // kSixel: the cell height its bands follow
  // kTooSmall: the size the screen needs, in cells.
  int neededColumns = 0;
  int neededRows = 0;
  friend bool operator==(const ScreenPlan&, const ScreenPlan&) = default;
};

// Where and how `screen` is shown in `mode` on a terminal of `size`, centred in
// whatever room is left. The text screen needs 80 x 25 cells. A picture is
// scaled down (nearest neighbour) to the terminal's pixels; a sixel picture also
// leaves the bottom row free, since the cursor goes below an image drawn there.
// Half blocks take the terminal's cells, two pixels a cell, at most 1:1.
ScreenPlan PlanScreen(ScreenMode screen, TerminalMode mode, const TerminalSize& size);

// The notice for kNotShown and kTooSmall, as one line of text.
std::string NoticeText(const ScreenPlan& plan, const TerminalSize& size);

}  // namespace vexa
