#pragma once

namespace vexa {

// The kit's window menu: four grey bars lettered CLOSE, MOVE, ABOUT and ESC.
void DrawPopupMenu(const float& top, const float& left);

}  // namespace vexa
