// The asset tables compiled into each program, as the text of assets/*.txt.
#pragma once

#include <string_view>

namespace vexa {

std::string_view VexwinAssetTables();   // 43 glyphs, panel, i286, i386, i486
std::string_view VexdemoAssetTables();  // 32 glyphs, panel

}  // namespace vexa
