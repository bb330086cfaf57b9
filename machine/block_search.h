// The search of input file 1 in a block (block_search.cpp): FindLine looks for
// its text in each block as a whole, NULs and Ctrl-Z found in the same pass, and
// looks for line ends only around a hit and where a block ends.
#pragma once

#include "machine/platform_link.h"

namespace vexa {

// Makes a block read ahead ready for the reader, as the reader would make it
// itself: `block.bytes` holds `block.rawSize` bytes as read, in a BlockBuffer; it
// is made clean (NULs dropped from the first NUL or Ctrl-Z on, cut at its first
// Ctrl-Z) and searched for `block.searchedFor` (when set). A platform's read-ahead
// calls it on the thread that read the block, before the reader takes it.
void PrepareBlockAhead(AheadBlock& block);

}  // namespace vexa
