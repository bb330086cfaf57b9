// The two banner lines that open both the loading screen and the closing screen.
#pragma once

#include <string_view>

namespace vexa::finder {

// The product line with the maker's notice; it must end before column 35, where
// the loading screen's progress bar begins.
inline constexpr std::string_view kProductLine = "VexaWin 1.1beta (C) 1992 Vexa Ltd";
inline constexpr std::string_view kMonitorLine = " -=Beta Control Monitor=-";

static_assert(kProductLine.size() <= 34, "the product line runs into the progress bar");

}  // namespace vexa::finder
