// The kit's raised menu bars: grey bars with a light top edge and a dark line under
// each, stacked one below the other.
//
// Like every drawing routine of the kit, it takes its arguments by const reference, in
// the types the programs keep them in: position, colours and count, all as single-
// precision numbers. That is the kit's contract: the programs' geometry is single
// precision and their colour components 16-bit, and a caller hands over its own
// variables unconverted (the demo keeps its windows as floats and its components as
// std::int16_t). A literal or a value of another type still works, through a converted
// temporary.
#pragma once

namespace vexa {

// A stack of raised bars 101 x 21 pixels at a pitch of 22 rows; ends by selecting
// text colour 10.
void DrawMenuBars(const float& top, const float& left, const float& barColor,
                  const float& lightColor, const float& darkColor, const float& count);

}  // namespace vexa
