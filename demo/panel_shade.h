// The panel's fades: its three attributes (assets/asset_tables.h) are loaded
// with shades of blue.
#pragma once

#include <cstdint>

namespace vexa::demo {

// One step of the panel's blue fade, c = 1 to 60: the light bevel at blue c, the
// face at c - 30 and the dark bevel at c - 45, each held at 1 until it passes 1.
void ShadePanel(std::int16_t c);

}  // namespace vexa::demo
