// The panel is drawn in attributes 11 (light bevel), 3 (face) and 1 (dark bevel)
// only, so loading those three registers fades it without touching a pixel.
#pragma once

namespace vexa::demo {

// One step of the panel's blue fade, c = 1 to 60: the light bevel at blue c, the
// face at c - 30 and the dark bevel at c - 45, each held at 1 until it passes 1.
void ShadePanel(int c);

}  // namespace vexa::demo
