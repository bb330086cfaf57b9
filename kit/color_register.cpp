#include "kit/color_register.h"

#include <string>

#include "machine/services.h"

namespace vexa {

namespace {

[[noreturn, gnu::noinline, gnu::cold]] void RefuseComponent(std::int16_t component) {
  Refuse("SetColorRegister: colour component " + std::to_string(component) + " is outside 0 to 63");
}

// Refuses the first component outside 0..63.
void CheckComponent(std::int16_t component) {
  if (component < 0 || component > 63) RefuseComponent(component);
}

}  // namespace

// Packs the components into the value SetPalette takes. A component outside 0..63 is
// refused here: packed, it would spill into its neighbour and load a wrong colour.
void SetColorRegister(const std::int16_t& attribute, const std::int16_t& red,
                      const std::int16_t& green, const std::int16_t& blue) {
  CheckComponent(red);
  CheckComponent(green);
  CheckComponent(blue);
  const std::int32_t value = std::int32_t{blue} * 65536 + std::int32_t{green} * 256 + red;
  SetPalette(attribute, value);
}

}  // namespace vexa
