// The kit's window: the one picture every program window is made of, drawn in place
// over whatever the screen shows (windows are only pixels: the one in front is the last
// one drawn).
//
// Like every drawing routine of the kit, both forms take their arguments by const
// reference, in the types the programs keep them in: geometry and colours, all as
// single-precision numbers. That is the kit's contract: the programs' geometry is
// single precision and their colour components 16-bit, and a caller hands over its own
// variables unconverted (the demo keeps its windows as floats and its components as
// std::int16_t). A literal or a value of another type still works, through a converted
// temporary.
#pragma once

namespace vexa {

// A window of the kit's look: frame, striped title bar with close box, client
// area inside the border with a light rim, and a one-pixel drop shadow.
void DrawWindow(const float& top, const float& left, const float& height, const float& width,
                const float& border, const float& frameColor, const float& lightColor,
                const float& darkColor, const float& clientColor);

// The earlier form: the client area is always black (attribute 0).
void DrawWindow(const float& top, const float& left, const float& height, const float& width,
                const float& border, const float& frameColor, const float& lightColor,
                const float& darkColor);

}  // namespace vexa
