// Colour registers as red, green and blue: the kit's way to load one of the 16
// registers (the machine's own SetPalette takes one packed value).
//
// Like every drawing routine of the kit, it takes its arguments by const reference, in
// the types the programs keep them in: the attribute and the three components as 16-bit
// integers. That is the kit's contract: the programs' geometry is single precision and
// their colour components 16-bit, and a caller hands over its own variables unconverted
// (the demo keeps its windows as floats and its components as std::int16_t). A literal
// or a value of another type still works, through a converted temporary.
#pragma once

#include <cstdint>

namespace vexa {

// Loads colour register `attribute` with (red, green, blue), each 0..63.
void SetColorRegister(const std::int16_t& attribute, const std::int16_t& red,
                      const std::int16_t& green, const std::int16_t& blue);

}  // namespace vexa
