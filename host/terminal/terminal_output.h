// The few control sequences every part of the terminal's output is made of.
#pragma once

#include <string>

#include "host/terminal/terminal_picture.h"

namespace vexa {

// Moves the cursor to the cell at `row`, `column` (1-based): CSI row ; column H.
void AppendMoveTo(std::string& out, int row, int column);

// SGR with a 24-bit foreground (38;2), background (48;2), or both at once.
void AppendForeground(std::string& out, const Rgb& color);
void AppendBackground(std::string& out, const Rgb& color);
void AppendColors(std::string& out, const Rgb& foreground, const Rgb& background);

// A number in decimal.
void AppendNumber(std::string& out, int value);

// Clears the screen to black, as a PC's screen is around its picture (where the
// terminal fills cleared cells with the colour in force), and resets the colours.
inline constexpr char kClearToBlack[] = "\x1b[0;48;2;0;0;0m\x1b[2J\x1b[0m";

// Clears the screen to black and writes `text` in light grey on its middle row,
// centred on `columns` of `rows`.
void AppendNotice(std::string& out, const std::string& text, int columns, int rows);

}  // namespace vexa
