#include "kit/color_register.h"

#include "display/services.h"

namespace vexa {

void SetColorRegister(const std::int16_t& attribute, const std::int16_t& red,
                      const std::int16_t& green, const std::int16_t& blue) {
  const std::int32_t value = std::int32_t{blue} * 65536 + std::int32_t{green} * 256 + red;
  SetPalette(attribute, value);
}

}  // namespace vexa
