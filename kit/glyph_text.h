#pragma once

#include <cstdint>
#include <string>

namespace vexa {

// Letters `text` in the kit's font: character i (from 1) at (left + 6 i, top),
// paper in colour register 6 and ink in register 14, which it loads first.
void DrawGlyphText(const std::string& text, const float& top, const float& left,
                   const float& reserved, const std::int16_t& paperRed,
                   const std::int16_t& paperGreen, const std::int16_t& paperBlue,
                   const std::int16_t& inkRed, const std::int16_t& inkGreen,
                   const std::int16_t& inkBlue);

}  // namespace vexa
