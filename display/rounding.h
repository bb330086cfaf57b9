// Real coordinates and colours reach the display rounded to the nearest integer, ties to even.
#pragma once

namespace vexa {

// Rounds half to even; values far outside any screen are clamped to +-1e9 first.
int RoundHalfEven(double value);

}  // namespace vexa
