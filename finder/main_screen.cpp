// The main screen: the main window with its toolbox, the prompt window, and the
// query read from the keyboard. Drawn over whatever the screen shows.
#include <optional>
#include <string>

#include "finder/finder_rules.h"
#include "finder/finder_state.h"
#include "finder/lettering.h"
#include "finder/screen_save.h"
#include "finder/steps.h"
#include "kit/window.h"
#include "machine/services.h"

namespace vexa::finder {
namespace {

void DrawClean() {
  DrawWindow(1, 1, 465, 635, 3, 7, 15, 8, 1);
  DrawWindow(30, 530, 100, 100, 3, 3, 10, 8, 1);
  Letter("    Toolbox", 51, 531);
  Letter("P-Print", 65, 531);
  Letter("Q-Quit ", 75, 531);
  Letter("N-New Search", 85, 531);
}

void DrawPrompt() {
  DrawWindow(150, 150, 100, 330, 3, 4, 12, 0, 1);
  Letter("  Switch - Prefix - City to search for, or QUIT:", 180, 160);
  FillBox(180, 205, 450, 227, 0);
  DrawLine(180, 227, 449, 227, 11);
  DrawLine(180, 205, 180, 227, 11);
  LocateCursor(14, 25);
  SetTextColor(3);
}

// One input item per line; a line with more is refused below it and read again
// wherever the cursor then stands.
std::string ReadQuery() {
  for (;;) {
    if (std::optional<std::string> item = ReadInputItem(ReadLine())) return *item;
    PrintText("Redo from start", true);
  }
}

}  // namespace

Step ShowMainScreen() {
  FinderState& finder = TheFinder();
  ReleaseImage(finder.i286);
  ReleaseImage(finder.i386);
  ReleaseImage(finder.i486);
  RestoreDefaultColors();
  DrawClean();
  SaveScreen();
  DrawPrompt();
  finder.query = UpperCased(ReadQuery());
  if (IsQuitQuery(finder.query)) return Step::kShutDown;
  RestoreScreen();
  return Step::kSearch;
}

}  // namespace vexa::finder
