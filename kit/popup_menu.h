// The kit's pop-up window menu: menu bars lettered with the window commands, drawn at a
// given top-left corner.
//
// Like every drawing routine of the kit, it takes its arguments by const reference, in
// the types the programs keep them in: the corner as single-precision numbers. That is
// the kit's contract: the programs' geometry is single precision and their colour
// components 16-bit, and a caller hands over its own variables unconverted (the demo
// keeps its windows as floats and its components as std::int16_t). A literal or a value
// of another type still works, through a converted temporary.
#pragma once

namespace vexa {

// The kit's window menu: four grey bars lettered CLOSE, MOVE, ABOUT and ESC.
void DrawPopupMenu(const float& top, const float& left);

}  // namespace vexa
