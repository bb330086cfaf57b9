// The command loop after a search: the arrow keys move the toolbox mark, Enter
// carries out the marked command. Print reads the data file again and sends the
// lines that pass the print rule to the printer.
#include <string>
#include <string_view>

#include "finder/command_keys.h"
#include "finder/finder_rules.h"
#include "finder/finder_state.h"
#include "finder/steps.h"
#include "machine/services.h"

namespace vexa::finder {
namespace {

constexpr int kMarkLeft = 535;
constexpr int kMarkRight = 620;
constexpr int kMarkHeight = 11;
constexpr int kMarkColor = 11;
constexpr int kToolboxClientColor = 1;

void DrawMark(int row, int color) {
  DrawBox(kMarkLeft, row, kMarkRight, row + kMarkHeight, color);
}

// At either end the mark is taken away and drawn again at the same place.
int MoveMark(int row, MarkMove move) {
  DrawMark(row, kToolboxClientColor);
  const int moved = MovedMarkRow(row, move);
  DrawMark(moved, kMarkColor);
  return moved;
}

void SetCommandKeys(bool enabled) {
  for (const int trap : {kTrapDown, kTrapUp, kTrapEnter}) {
    if (enabled) {
      EnableKeyTrap(trap);
    } else {
      DisableKeyTrap(trap);
    }
  }
}

}  // namespace

// Keys other than the three command keys are thrown away while the loop waits.
Step CommandLoop() {
  SetCommandKeys(true);
  int markRow = kMarkPrint;
  DrawMark(markRow, kMarkColor);
  for (;;) {
    switch (WaitKeyTrap()) {
      case kTrapUp:
        markRow = MoveMark(markRow, MarkMove::kUp);
        break;
      case kTrapDown:
        markRow = MoveMark(markRow, MarkMove::kDown);
        break;
      case kTrapEnter:
        if (markRow == kMarkQuit) return Step::kShutDown;
        if (markRow == kMarkNewSearch) {
          SetCommandKeys(false);
          return Step::kNewSearch;
        }
        PrintResults();
        break;
    }
  }
}

void PrintResults() {
  CloseFile();
  OpenInputFile("lum.dat");
  const std::string& query = TheFinder().query;
  std::size_t firstOccurrence = 0;
  while (FindLine(query, firstOccurrence)) {
    if (!IsPrintedAt(firstOccurrence)) continue;
    // The line goes to the printer as it is read, however long it is.
    for (std::string_view piece; !(piece = ReadLinePiece()).empty();) PrinterLinePiece(piece);
    EndPrinterLine();
  }
}

Step NewSearch() {
  CloseFile();
  return Step::kMainScreen;
}

}  // namespace vexa::finder
