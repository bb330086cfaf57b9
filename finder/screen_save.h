// The clean main screen (and later the result list) kept in screen-save blocks
// 1, 3 and 4, so that transient windows go away by putting the pixels back.
#pragma once

namespace vexa::finder {

void SaveScreen();
void RestoreScreen();

}  // namespace vexa::finder
