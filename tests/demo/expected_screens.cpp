/*
 * Paints the screens expected at the demo's pauses with the kit's and the machine's drawing
 * services, and returns each as a copy of the pixels. The scenes build on one another: a painter
 * first calls the painter of the scene beneath it, down to FreshScreen, which replaces the
 * machine, and then draws on top, so the order of calls decides what covers what. They all draw on
 * the one machine of this process, so painting a scene wipes the one before it.
 */
#include "tests/demo/expected_screens.h"

#include <string_view>

#include "assets/asset_tables.h"
#include "demo/texts.h"
#include "kit/asset_table.h"
#include "kit/glyph_table.h"
#include "kit/popup_menu.h"
#include "kit/window.h"
#include "machine/emulated_time.h"
#include "machine/image_block.h"
#include "machine/machine.h"
#include "machine/services.h"

namespace vexa::test {
namespace {

// The vertical value comes first, unlike the x-first box and image calls. kInformation, for
// example, spans y 100 to 200 and x 100 to 525.
struct Window {
  float top, left, height, width, border, frame, light, dark;
};

constexpr Window kMain = {15, 0, 430, 638, 3, 7, 15, 8};
constexpr Window kInformation = {100, 100, 100, 425, 3, 4, 12, 0};
constexpr Window kOverlap = {100, 100, 200, 425, 3, 7, 15, 8};
constexpr Window kMove = {92, 92, 200, 425, 3, 2, 10, 0};

void Draw(const Window& w) {
  DrawWindow(w.top, w.left, w.height, w.width, w.border, w.frame, w.light, w.dark);
}

// The panel, loaded once; the glyph table is filled on the way, in stored order.
const ImageBlock& PanelBlock() {
  // ReadAssetTable takes a size but no position, so the 32 glyphs of 22 words must be read before
  // the panel's 2602.
  static const ImageBlock panel = [] {
    UseAssetTables(VexdemoAssetTables());
    for (const char c : std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZ!.?,-\\")) {
      Glyph(static_cast<unsigned char>(c)) = ReadAssetTable(22);
    }
    return ReadAssetTable(2602);
  }();
  return panel;
}

void FreshScreen() {
  // Called for its side effect: Letter draws from the glyph table, which this fills on the first
  // call.
  PanelBlock();
  SetSpeed(Speed::kMax);
  // Drops the pixels, colours and cursor of the previous scene. It must come before
  // SetGraphicsMode, whose effect it would otherwise undo.
  TheMachine() = Machine{};
  SetGraphicsMode();
}

ScreenPixels Screen() {
  const auto& pixels = TheMachine().graphics.pixels;
  return ScreenPixels(pixels.begin(), pixels.end());
}

void PrintAt(int row, int column, std::string_view text) {
  LocateCursor(row, column);
  PrintText(text, true);
}

void Letter(std::string_view line) {
  for (std::size_t k = 0; k < line.size(); ++k) {
    if (line[k] == ' ') continue;
    // Glyphs are 7 pixels wide but 6 apart, so each cell's first column replaces the last column
    // of its neighbour: k = 1 covers x 261 to 267, k = 2 covers 267 to 273. Skipped spaces leave
    // what lies beneath visible.
    PutImage(255 + 6 * static_cast<int>(k), 100, Glyph(static_cast<unsigned char>(line[k])),
             kPutReplace);
  }
}

// Ten beams per column from x 255 to the last glyph cell's right edge, their end
// rows walking 100..111 and wrapping; each leaves a black stroke.
void Sweep(int characters) {
  // One short of the first row, as e advances before each beam. It is not reset per column: x 255
  // ends on rows 100 to 109, x 256 on 110, 111 and then 100 to 107.
  int e = 99;
  for (int x = 255; x <= 255 + 6 * characters; ++x) {
    for (int beam = 0; beam < 10; ++beam) {
      e = e == 111 ? 100 : e + 1;
      DrawLine(255, 100, x, e, 0);
    }
  }
}

void PaintPanelWithFirstLine() {
  FreshScreen();
  PutImage(272, 170, PanelBlock(), kPutReplace);
  Letter("VEXA SOFTWARE PRESENTS");
}

void PaintPanelWithSecondLine() {
  PaintPanelWithFirstLine();
  // The count is the length of the line being swept, 22 here and 23 for the second. Sweeping after
  // the new lettering would strike black through it.
  Sweep(22);
  Letter("VEXAWIN PROGRAMMING API");
}

void PaintMainWindowWithTitle() {
  FreshScreen();
  Draw(kMain);
  SetTextColor(15);
  PrintAt(2, 26, "Vexa Vexawin 1.0beta Demo");
}

void PaintInformationPage(int page) {
  using demo::kInformationPages;
  PaintMainWindowWithTitle();
  Draw(kInformation);
  switch (page) {
    case 1:
      PrintAt(9, 15, " This is an example of the new Vexawin interface.");
      PrintAt(10, 15, kInformationPages[0][1]);
      PrintAt(11, 15, "               future Vexa apps.                ");
      break;
    case 2:
      PrintAt(9, 15, " This program is using Vexawin v1.0 Beta.  Mouse ");
      PrintAt(10, 15, "   support is not yet implemented, but will be   ");
      PrintAt(11, 15, "                      soon.                     ");
      break;
    default:
      PrintAt(9, 15, kInformationPages[2][0]);
      PrintAt(10, 15, kInformationPages[2][1]);
      PrintAt(11, 15, "                  And More!!!                   ");
  }
}

void PaintOverlapWindow() {
  PaintMainWindowWithTitle();
  Draw(kOverlap);
  FillBox(130, 130, 350, 230, 13);
  DrawBox(170, 170, 400, 280, 11);
}

void PaintMoveWindow() {
  PaintOverlapWindow();
  Draw(kMove);
  const int colors[] = {4, 5, 7, 9, 10, 11};
  for (int i = 0; i < 6; ++i) DrawCircle(200 + 10 * i, 200, 30, colors[i]);
}

// The rectangle (x1, y1)-(x2, y2) of a painted screen, as an image block.
template <typename Paint>
ImageBlock CopyOf(Paint paint, int x1, int y1, int x2, int y2) {
  paint();
  // Both corners are inclusive, hence the + 1: x 100 to 525 is 426 pixels. The block lives outside
  // the machine, so it survives the repaint that follows in the callers.
  ImageBlock copy{std::vector<std::uint16_t>(ImageWordCount(x2 - x1 + 1, y2 - y1 + 1))};
  GetImage(x1, y1, x2, y2, copy);
  return copy;
}

}  // namespace

ScreenPixels PanelWithFirstLine() {
  PaintPanelWithFirstLine();
  return Screen();
}

ScreenPixels PanelWithSecondLine() {
  PaintPanelWithSecondLine();
  return Screen();
}

ScreenPixels PanelWithBothSwept() {
  PaintPanelWithSecondLine();
  Sweep(23);
  return Screen();
}

ScreenPixels InformationPage(int page) {
  PaintInformationPage(page);
  return Screen();
}

ScreenPixels OverlapWindow() {
  PaintOverlapWindow();
  return Screen();
}

ScreenPixels InformationInFront() {
  // The information window as it stood with page 3, without its shadow lines.
  const ImageBlock information = CopyOf([] { PaintInformationPage(3); }, 100, 100, 525, 200);
  // This starts from a fresh screen, so the information window has to be copied before it.
  PaintOverlapWindow();
  PrintAt(14, 15, "Window Overlap");
  PutImage(100, 100, information, kPutReplace);
  return Screen();
}

ScreenPixels MoveWindowWithLabel() {
  PaintMoveWindow();
  PrintAt(13, 15, "Window Move");
  return Screen();
}

ScreenPixels DroppedWindow() {
  const ImageBlock moved = CopyOf(PaintMoveWindow, 92, 92, 517, 292);
  PaintOverlapWindow();
  // The copy moves 96 pixels right and down, to (188, 188)-(613, 388). Since the scene was
  // repainted, nothing of the window remains at its old place.
  PutImage(188, 188, moved, kPutReplace);
  return Screen();
}

ScreenPixels PopupMenuWithLabel() {
  PaintOverlapWindow();
  PrintAt(15, 20, "Popup Menu Example");
  DrawPopupMenu(121, 105);
  return Screen();
}

ScreenPixels WindowStyles(int pair) {
  FreshScreen();
  for (const float left : {1.0f, 205.0f, 409.0f}) {
    Draw({1, left, 200, 200, 3, 7, 15, 8});
    Draw({204, left, 200, 200, 3, 7, 15, 8});
  }
  Draw({1, 1, 200, 200, 18, 7, 15, 8});
  Draw({1, 205, 200, 200, 12, 7, 15, 8});
  Draw({1, 409, 200, 200, 6, 7, 15, 8});
  Draw({204, 1, 200, 200, 3, 9, 11, 1});
  Draw({204, 205, 200, 200, 3, 2, 10, 0});
  Draw({204, 409, 200, 200, 3, 4, 12, 0});
  // Reaches into all six windows of the grid, so it has to be drawn after them.
  Draw({150, 150, 100, 300, 3, 5, 13, 0});
  SetTextColor(10);
  if (pair == 1) {
    PrintAt(13, 25, "Different window styles and");
    PrintAt(14, 25, "      Color Schemes        ");
  } else {
    PrintAt(13, 25, "  VGA Color Manipulation   ");
  }
  return Screen();
}

ScreenPixels CreditsPage(int page) {
  using demo::kCreditPages;
  FreshScreen();
  Draw(kMain);
  // The credits fade by reloading colour register 6, which leaves the pixels as they are.
  SetTextColor(6);
  switch (page) {
    case 1:
      PrintAt(13, 25, "    VexaWin 1.0Beta Demo   ");
      PrintAt(14, 25, kCreditPages[0][1]);
      break;
    case 2:
      PrintAt(13, 25, "    Thanks For Watching!   ");
      break;
    default:
      PrintAt(13, 25, kCreditPages[2][0]);
      PrintAt(14, 25, kCreditPages[2][1]);
  }
  return Screen();
}

}  // namespace vexa::test
