// The loading screen: a fixed script of texts on the text screen while the
// screen-save blocks are made, the font and the panel are read and the command
// keys are defined. Its progress bar shows no measured progress.
#include <cstdint>
#include <string>
#include <string_view>

#include "finder/banner.h"
#include "finder/command_keys.h"
#include "finder/finder_state.h"
#include "finder/steps.h"
#include "kit/asset_table.h"
#include "kit/glyph_table.h"
#include "machine/services.h"

namespace vexa::finder {
namespace {

// The font's characters in the order their tables are stored.
constexpr std::string_view kGlyphOrder = "ABCDEFGHIJKLMNOPQRSTUVWXYZ!.?,- \\1234567890";
constexpr int kEchoedGlyphs = 7;  // A to G show their words as they are read
constexpr int kPanelWords = 2602;

constexpr int kGlyphEchoRow = 12;
constexpr int kPanelEchoRow = 14;
constexpr int kEchoColumn = 25;

// The progress bar's frame at column 35 of rows 1 to 3, and its fill from row 1, column 41.
constexpr int kBarFrameColumn = 35;
constexpr int kBarFillColumn = 41;
constexpr std::string_view kBarTop = "     \xB3                             \xB3";
constexpr std::string_view kBarScale =
    "     \xC0\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC1"
    "\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xD9";
constexpr std::string_view kBarLabels = "     0%            50%          100%";
constexpr char kFullBlock = '\xDB';
static_assert(kBarTop.size() == 36 && kBarScale.size() == 36 && kBarLabels.size() == 36,
              "the bar's frame spans columns 35 to 70");

constexpr int kScreenSaveBlock1Words = 31000;
constexpr int kScreenSaveBlockWords = 30700;  // blocks 2, 3 and 4, although labelled 31000

void Bar(int cells) {
  PrintAt(1, kBarFillColumn, std::string(static_cast<std::size_t>(cells), kFullBlock));
}

// Reads the next table of `wordCount` words as ReadAssetTable would, showing each
// word at (row, kEchoColumn) as it goes by. The echo is never erased, so a shorter
// number leaves the tail of a longer one beside it.
ImageBlock ReadAssetTableWithEcho(int wordCount, int row) {
  ImageBlock block = AllocateImage(wordCount);
  for (std::uint16_t& word : block.words) {
    word = ReadAssetWord();
    LocateCursor(row, kEchoColumn);
    PrintNumber(static_cast<std::int16_t>(word));
  }
  return block;
}

void ReadGlyphsWithEcho(std::size_t first, std::size_t count) {
  for (std::size_t i = first; i < first + count; ++i) {
    SetGlyph(static_cast<unsigned char>(kGlyphOrder[i]),
             ReadAssetTableWithEcho(kGlyphWords, kGlyphEchoRow));
  }
}

}  // namespace

Step RunStartUp() {
  FinderState& finder = TheFinder();
  ClearScreen();
  DefineKeyTrap(kTrapDown, kTrapExtendedKey, scan::kDown);
  DefineKeyTrap(kTrapUp, kTrapExtendedKey, scan::kUp);
  DefineKeyTrap(kTrapEnter, 0, scan::kEnter);

  PrintAt(1, 1, kProductLine);
  PrintAt(2, 1, kMonitorLine);
  PrintAt(3, 1, "Organizing Memory...");
  PrintAt(1, kBarFrameColumn, kBarTop);
  PrintAt(2, kBarFrameColumn, kBarScale);
  PrintAt(3, kBarFrameColumn, kBarLabels);
  PrintAt(4, 1, " -Initializing String Allocations...");
  Bar(1);
  PrintAt(5, 1, " -Allocating Graphic Space...");
  PrintAt(6, 1, "   (1) 31000");
  finder.screenSaveBlocks[0] = AllocateImage(kScreenSaveBlock1Words);
  PrintAt(7, 1, "   (2) 31000");
  finder.screenSaveBlocks[1] = AllocateImage(kScreenSaveBlockWords);
  Bar(3);
  PrintAt(8, 1, "   (3) 31000");
  finder.screenSaveBlocks[2] = AllocateImage(kScreenSaveBlockWords);
  PrintAt(9, 1, "   (4) 31000");
  finder.screenSaveBlocks[3] = AllocateImage(kScreenSaveBlockWords);
  Bar(5);

  PrintAt(10, 1, "Loading Text Engine...");
  PrintAt(11, 1, " -Bitmapped Font");
  PrintAt(12, 1, "   (43)chars * (22)");
  ReadGlyphsWithEcho(0, 1);  // A
  Bar(10);
  ReadGlyphsWithEcho(1, 2);  // B, C
  Bar(15);
  ReadGlyphsWithEcho(3, 2);  // D, E
  Bar(19);
  ReadGlyphsWithEcho(5, 2);  // F, G
  for (std::size_t i = kEchoedGlyphs; i < kGlyphOrder.size(); ++i) {
    SetGlyph(static_cast<unsigned char>(kGlyphOrder[i]), ReadAssetTable(kGlyphWords));
  }

  PrintAt(13, 1, " -Loading Graphic Sprites...");
  PrintAt(14, 1, "   (1) 'panel'=2602");
  Bar(22);
  finder.panel = ReadAssetTableWithEcho(kPanelWords, kPanelEchoRow);
  Bar(26);
  PrintAt(15, 1, "   (2) 'i286'=702");
  PrintAt(16, 1, "   (3) 'i386'=702");
  PrintAt(17, 1, "   (4) 'i486'=702");
  Bar(29);
  PrintAt(18, 1, "Loading Vexa LumFinder for VexWin 2.0");
  Pause(3);
  return Step::kTitle;
}

}  // namespace vexa::finder
