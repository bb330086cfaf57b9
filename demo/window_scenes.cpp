// The window scenes. Windows are only pixels: the one in front is the last one
// drawn, and moving or closing one means putting back a copy of the screen taken
// earlier. The whole screen but row 0 and column 0 is saved as three regions, in
// screen-save blocks 1, 3 and 4; block 2 takes window copies and the area under
// the pop-up menu, and block 1 a window copy before it takes the upper-left region.
#include <string_view>

#include "demo/demo.h"
#include "demo/demo_state.h"
#include "demo/demo_window.h"
#include "demo/texts.h"
#include "kit/popup_menu.h"
#include "machine/services.h"

namespace vexa::demo {
namespace {

constexpr DemoWindow kInformationWindow = {100, 100, 100, 425, 3, 4, 12, 0};
constexpr DemoWindow kOverlapWindow = {100, 100, 200, 425, 3, 7, 15, 8};
constexpr DemoWindow kMoveWindow = {92, 92, 200, 425, 3, 2, 10, 0};

void SaveScreen() {
  GetImage(1, 1, 350, 350, ScreenSaveBlock(1));
  GetImage(350, 1, 639, 350, ScreenSaveBlock(3));
  GetImage(1, 350, 639, 479, ScreenSaveBlock(4));
}

void RestoreScreen() {
  PutImage(1, 1, ScreenSaveBlock(1), kPutReplace);
  PutImage(350, 1, ScreenSaveBlock(3), kPutReplace);
  PutImage(1, 350, ScreenSaveBlock(4), kPutReplace);
}

// Each page is printed over the one before it; its blanks clear what is left.
void ShowInformationPages() {
  for (const InformationPage& page : kInformationPages) {
    PrintAt(9, 15, page[0]);
    PrintAt(10, 15, page[1]);
    PrintAt(11, 15, page[2]);
    Pause(4);
  }
}

// The information window and a window twice as tall change places twice. The
// copies are of the windows alone, without their shadow lines.
void ShowOverlap() {
  GetImage(100, 100, 525, 200, ScreenSaveBlock(1));
  Draw(kOverlapWindow);
  FillBox(130, 130, 350, 230, 13);
  DrawBox(170, 170, 400, 280, 11);
  Pause(1);
  GetImage(100, 100, 525, 300, ScreenSaveBlock(2));
  PrintAt(14, 15, kOverlapLabel);
  // The information window in front again: the label below it stays in sight.
  PutImage(100, 100, ScreenSaveBlock(1), kPutReplace);
  Pause(2);
  // The overlap window in front again, from a copy taken before the label.
  PutImage(100, 100, ScreenSaveBlock(2), kPutReplace);
  Pause(2);
}

// A window dragged as an outline, the whole screen put back at every step, and
// dropped where the last outline was.
void ShowMove() {
  SaveScreen();
  Draw(kMoveWindow);
  constexpr int kCircleColors[] = {4, 5, 7, 9, 10, 11};
  int centreX = 200;
  for (const int color : kCircleColors) {
    DrawCircle(centreX, 200, 30, color);
    centreX += 10;
  }
  GetImage(92, 92, 517, 292, ScreenSaveBlock(2));
  PrintAt(13, 15, kMoveLabel);
  Pause(2);
  for (int m = 100; m <= 188; m += 8) {
    RestoreScreen();
    DrawBox(m, m, m + 425, m + 200, 15);
  }
  PutImage(188, 188, ScreenSaveBlock(2), kPutReplace);
  Pause(3);
}

void ShowPopupMenu() {
  RestoreScreen();
  PrintAt(15, 20, kPopupLabel);
  GetImage(105, 121, 221, 215, ScreenSaveBlock(2));
  DrawPopupMenu(121, 105);
  Pause(3);
  PutImage(105, 121, ScreenSaveBlock(2), kPutReplace);
  RestoreScreen();
  Pause(3);
}

}  // namespace

void ShowWindowScenes() {
  Draw(kMainWindow);
  LocateCursor(2, 26);
  SetTextColor(15);
  PrintText(kMainWindowTitle, true);
  Draw(kInformationWindow);
  ShowInformationPages();
  ShowOverlap();
  ShowMove();
  ShowPopupMenu();
  ClearScreen();
}

}  // namespace vexa::demo
