// What the finder's steps share for the whole run: the image blocks made at
// start-up and the current query.
#pragma once

#include <array>
#include <string>

#include "machine/services.h"

namespace vexa::finder {

struct FinderState {
  // Screen-save blocks 1 to 4 at indexes 0 to 3. Block 2 is made and released
  // with the others but never holds a screen region.
  std::array<ImageBlock, 4> screenSaveBlocks;
  ImageBlock panel;
  ImageBlock i286;
  ImageBlock i386;
  ImageBlock i486;
  std::string query;  // upper-cased; set by the main screen, read by the search and print passes
};

FinderState& Finder();

}  // namespace vexa::finder
