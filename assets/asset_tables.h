// The asset tables compiled into each program, as the text of assets/*.txt.
#pragma once

#include <cstdint>
#include <string_view>

namespace vexa {

// The panel, in both programs' tables, is drawn in three attributes only, so that
// loading their colour registers fades it in or out without touching a pixel.
inline constexpr std::int16_t kPanelLightBevel = 11;  // the bevel's top and left, the lettering
inline constexpr std::int16_t kPanelFace = 3;
inline constexpr std::int16_t kPanelDarkBevel = 1;  // the bevel's bottom and right, the outlines

std::string_view VexwinAssetTables();   // 43 glyphs, panel, i286, i386, i486
std::string_view VexdemoAssetTables();  // 32 glyphs, panel

}  // namespace vexa
