#pragma once

namespace vexa {

// A stack of raised bars 101 x 21 pixels at a pitch of 22 rows; ends by selecting
// text colour 10.
void DrawMenuBars(const float& top, const float& left, const float& barColor,
                  const float& lightColor, const float& darkColor, const float& count);

}  // namespace vexa
