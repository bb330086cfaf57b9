// The text screen as characters rather than pixels, for what shows text itself:
// a terminal, and the closing screen the runner leaves in one.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "machine/machine.h"

namespace vexa {

// A colour as a person sees it, 8 bits a component.
struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A cell of the text screen as it shows: its character in Unicode, and its
// foreground and background through the colour registers.
struct UnicodeCell {
  char32_t character = U' ';
  Rgb foreground;
  Rgb background;
  friend bool operator==(const UnicodeCell&, const UnicodeCell&) = default;
};

// Row r, column c (from 0) at CellIndex(r, c), as in TextScreen.
using UnicodeScreen = std::array<UnicodeCell, kTextRows * kTextColumns>;

// The text screen of `machine` (the one behind the graphics screen too), with the colours its
// registers give the attributes now.
UnicodeScreen UnicodeTextScreen(const Machine& machine);

// The text screen for a terminal to keep once the program is over: its non-blank
// rows in UTF-8, each without its trailing blanks and ended by a line feed.
std::string ClosingTextScreen(const TextScreen& screen);

}  // namespace vexa
