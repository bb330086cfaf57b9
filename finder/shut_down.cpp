// The closing screen: back on the text screen, the banner of the loading screen
// and a list of clean-up messages while the large image blocks are given back.
#include "finder/banner.h"
#include "finder/finder_state.h"
#include "finder/steps.h"
#include "machine/services.h"

namespace vexa::finder {

void RunShutDown() {
  FinderState& finder = TheFinder();
  SetTextMode();
  ClearScreen();
  PrintAt(1, 1, kProductLine);
  PrintAt(2, 1, kMonitorLine);
  PrintText("Checking Stability..", true);
  PrintText(" -Cleaning up memory...", true);
  PrintText("    (1) Video Arrays 1-4", true);
  for (ImageBlock& block : finder.screenSaveBlocks) ReleaseImage(block);
  PrintText("    (2) Sprite Buffers", true);
  ReleaseImage(finder.i286);
  ReleaseImage(finder.i386);
  ReleaseImage(finder.i486);
  // Nothing is given back here: the font is held until the program ends.
  PrintText("    (3) Text Engine Allocation", true);
  PrintText(" -Clearing Stack", true);
  PrintText("Shutting Down..", true);
  EndProgram();
}

}  // namespace vexa::finder
