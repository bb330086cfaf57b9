// What the finder's steps share for the whole run: the image blocks made at
// start-up, the current query and the listing the search pass is drawing.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "machine/services.h"

namespace vexa::finder {

// Where the search pass draws the matches: one below the other from the top of
// the main window, and every match from the 44th on on the bottom row.
inline constexpr float kListingTop = 22;
inline constexpr float kListingPitch = 10;
inline constexpr float kListingBottom = 452;
inline constexpr std::int64_t kMatchesAboveBottom = 43;

struct Listing {
  float position = kListingTop;  // top y of the next match
  // 1 + the matches drawn so far. Wider than the 16 bits of old, so that any
  // number of matches keeps the listing on its bottom row.
  std::int64_t matchCount = 1;
  std::string shown;  // the part of a match that is drawn, reused from match to match
};

struct FinderState {
  // Screen-save blocks 1 to 4 at indexes 0 to 3. Block 2 is made and released
  // with the others but never holds a screen region.
  std::array<ImageBlock, 4> screenSaveBlocks;
  ImageBlock panel;
  ImageBlock i286;
  ImageBlock i386;
  ImageBlock i486;
  std::string query;  // upper-cased; set by the main screen, read by the search and print passes
  Listing listing;    // started afresh by every search pass
};

FinderState& TheFinder();

}  // namespace vexa::finder
