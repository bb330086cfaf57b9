#pragma once

#include <cstdint>

namespace vexa {

// Loads colour register `attribute` with (red, green, blue), each 0..63.
void SetColorRegister(const std::int16_t& attribute, const std::int16_t& red,
                      const std::int16_t& green, const std::int16_t& blue);

}  // namespace vexa
