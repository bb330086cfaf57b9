#include "finder/screen_save.h"

#include "finder/finder_state.h"
#include "machine/services.h"

namespace vexa::finder {

// The regions overlap along x = 350 and y = 350; row 0 and column 0 are not kept.
// The upper left one needs more than 30700 words, so only block 1 can hold it.
void SaveScreen() {
  auto& blocks = TheFinder().screenSaveBlocks;
  GetImage(1, 1, 350, 350, blocks[0]);
  GetImage(350, 1, 639, 350, blocks[2]);
  GetImage(1, 350, 639, 479, blocks[3]);
}

void RestoreScreen() {
  const auto& blocks = TheFinder().screenSaveBlocks;
  PutImage(1, 1, blocks[0], kPutReplace);
  PutImage(350, 1, blocks[2], kPutReplace);
  PutImage(1, 350, blocks[3], kPutReplace);
}

}  // namespace vexa::finder
