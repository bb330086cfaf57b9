#include <algorithm>
#include <cmath>

#include "machine/services.h"

namespace vexa {

int RoundHalfEven(double value) {
  if (std::isnan(value)) return 0;
  constexpr double kLimit = 1e9;
  // nearbyint rounds in the current mode, which is round-to-nearest-even unless
  // someone changed it; nothing in these programs does.
  return static_cast<int>(std::nearbyint(std::clamp(value, -kLimit, kLimit)));
}

}  // namespace vexa
