// The search pass: every line of the data file that contains the query is drawn
// on the main screen as soon as it has been found, one below the other, and the
// bottom row takes every match from the 44th on. No line is kept: of a match,
// only the characters the screen shows are read out of the file's buffer.
#include <cstdint>
#include <string>
#include <string_view>

#include "finder/finder_rules.h"
#include "finder/finder_state.h"
#include "finder/lettering.h"
#include "finder/screen_save.h"
#include "finder/steps.h"
#include "kit/window.h"
#include "machine/services.h"

namespace vexa::finder {
namespace {

constexpr float kListingLeft = 2;
// Character i's 7-pixel cell spans x = left + 6 i to left + 6 i + 6, so at left 2
// the 105th (x 632-638) is the last that lies wholly on the screen.
constexpr std::size_t kListingWidth = 105;

void ShowNotice(const std::string& text) {
  DrawWindow(150, 230, 50, 165, 3, 4, 12, 0, 1);
  Letter(text, 178, 240);
}

void ShowSearching() {
  ShowNotice("     Searching..");
}

// Draws the line the search has just found. A line too long for the screen shows
// the characters that fit; the print pass still prints it whole.
void ListMatch() {
  Listing& listing = TheFinder().listing;
  if (listing.matchCount > kMatchesAboveBottom) listing.position = kListingBottom;
  listing.shown.clear();
  for (std::string_view piece;
       listing.shown.size() < kListingWidth && !(piece = ReadLinePiece()).empty();) {
    listing.shown.append(piece.substr(0, kListingWidth - listing.shown.size()));
  }
  Letter(listing.shown, listing.position, kListingLeft);
  listing.position += kListingPitch;
  ++listing.matchCount;
}

}  // namespace

Step RunSearch() {
  ShowSearching();
  OpenInputFile("lum.dat");
  // The listing shows the start of a line, so that much of each is all it reads:
  // a long line of a pipe is kept only that far while it is searched.
  LimitFoundLines(kListingWidth);
  TheFinder().listing = Listing{};
  RestoreScreen();
  const std::string& query = TheFinder().query;
  std::size_t firstOccurrence = 0;
  while (FindLine(query, firstOccurrence)) {
    if (IsListedAt(firstOccurrence)) ListMatch();
  }
  return Step::kSearchComplete;
}

Step ShowSearchComplete() {
  SaveScreen();
  ShowNotice("  Search Complete.");
  Pause(2);
  RestoreScreen();
  return Step::kCommandLoop;
}

}  // namespace vexa::finder
