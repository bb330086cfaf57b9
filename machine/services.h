// The display and device services the programs are written against: the one
// header of the machine that the kit and the programs include. Every operation
// works on the one machine and refuses what is out of range, which ends the run.
// Real-number coordinates are rounded half to even; rectangles take their two
// corners in either order and include both.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "machine/image_block.h"

namespace vexa {

// A program: its name as it signs its messages ("vexwin"), its run from the
// first step to EndProgram, and its part of the --help text (what it is, how it
// is started, its keys), which the host completes with the settings and window
// keys. Each program defines kProgram once; the host's main runs it.
struct Program {
  const char* name;
  void (*run)();
  const char* help;
};
extern const Program kProgram;

// Rounds half to even, as real coordinates and colours are rounded when they
// reach the display; values far outside any screen are clamped to +-1e9 first.
int RoundHalfEven(double value);

// Refuses an operation: the run ends at once, and `message` (what was refused and
// why, without the program's name) is reported.
[[noreturn]] void Refuse(const std::string& message);

// Screen modes and colours (screen_mode.cpp, palette.cpp).
void SetGraphicsMode();
void SetTextMode();
void ClearScreen();
void RestoreDefaultColors();
void SetPalette(int attribute, std::int64_t value);  // value = red + 256 green + 65536 blue

// Text output at the cursor (text_output.cpp). Text is code page 437 bytes.
void LocateCursor(int row, int column);
void SetTextColor(int attribute);
void PrintText(std::string_view text, bool lineEnd);
// LocateCursor(row, column), then PrintText(text, true).
void PrintAt(int row, int column, std::string_view text);
void PrintNumber(std::int16_t n);

// Drawing on the graphics screen, clipped to it (drawing.cpp).
void DrawLine(double x1, double y1, double x2, double y2, int attribute);
void DrawBox(double x1, double y1, double x2, double y2, int attribute);
void FillBox(double x1, double y1, double x2, double y2, int attribute);
void DrawCircle(double x, double y, double radius, int attribute);

// Image blocks (image_transfer.cpp).
inline constexpr int kPutOr = 0;
inline constexpr int kPutAnd = 1;
inline constexpr int kPutInverted = 2;
inline constexpr int kPutReplace = 3;
inline constexpr int kPutXor = 4;
void PutImage(double x, double y, const ImageBlock& block, int mode);
void GetImage(double x1, double y1, double x2, double y2, ImageBlock& block);
ImageBlock AllocateImage(int wordCount);
void ReleaseImage(ImageBlock& block);

// Character images (lettering.cpp): a program's own typeface, one image block per
// character code (nullptr: the character draws nothing). The machine keeps its
// own expanded copy of the blocks, taken when they are handed over: hand them
// over again after changing any of them.
using CharacterImages = std::array<const ImageBlock*, 256>;
void SetCharacterImages(const CharacterImages& images);
// Puts the image of each character of `text` that has one, character i (from 1)
// with its top-left corner at (left + pitch i, top) computed in single precision:
// exactly what PutImage of each in turn in replace mode would do, refusals and
// emulated time included, only faster.
void PutCharacterImages(std::string_view text, float top, float left, float pitch);

// Time and keyboard (pause.cpp, line_input.cpp, key_traps.cpp).
void Pause(int seconds);
std::string ReadLine();
void DefineKeyTrap(int trap, int flags, int scanCode);  // flags: 0 or kTrapExtendedKey
void EnableKeyTrap(int trap);
void DisableKeyTrap(int trap);
int WaitKeyTrap();

// PC set-1 scan codes of the keys the programs name, and the trap flag of a key
// of the separate cursor block (sent with the E0 prefix).
namespace scan {
inline constexpr int kEscape = 1;
inline constexpr int kBackspace = 14;
inline constexpr int kTab = 15;
inline constexpr int kEnter = 28;  // keypad Enter: the same code, extended
inline constexpr int kHome = 71;   // keypad 7 when not extended
inline constexpr int kUp = 72;     // keypad 8 when not extended
inline constexpr int kLeft = 75;
inline constexpr int kRight = 77;
inline constexpr int kEnd = 79;
inline constexpr int kDown = 80;  // keypad 2 when not extended
inline constexpr int kDelete = 83;
}  // namespace scan
inline constexpr int kTrapExtendedKey = 128;

// A busy wait of the kind `for i = 1 to steps: next`: takes the emulated time a
// count that long took, and nothing else.
void BusyCount(int steps);

// The process (command_line.cpp, random.cpp, end_program.cpp).
std::string CommandLine();
void SeedRandom();
double RandomFraction();
[[noreturn]] void EndProgram();

// Input file 1 (input_file.cpp). The view returned by ReadFileLine stays valid
// until the next call of a file service.
void OpenInputFile(std::string_view name);
std::string_view ReadFileLine();
bool EndOfFile();
void CloseFile();
// Searching file 1: skips to the next line that holds `text`, reading lines as
// ReadFileLine does; false when no further line holds it. `position` gets the
// 1-based position of its first occurrence: an empty line holds nothing, and
// the empty text is at position 1 of every other line. The lines in between are
// never handed out, so searching costs little more than reading the bytes.
bool FindLine(std::string_view text, std::size_t& position);
// The line FindLine found, from its start, a piece at a time, so that no line
// needs to be held whole: each call gives the next bytes of the line, and an
// empty view once it is complete. A view stays valid until the next call of a
// file service; FindLine, ReadFileLine and EndOfFile skip what is left of it.
std::string_view ReadLinePiece();
// From now on until the file is opened again, ReadLinePiece gives no more than
// the first `bytes` of each line FindLine finds (a listing that shows a line's
// start), so that a line of a file that cannot be read twice (a pipe) is kept
// only that far while it is searched. A file opened gives lines whole.
void LimitFoundLines(std::size_t bytes);

// The printer (printer.cpp).
void PrinterLine(std::string_view text);
// A printer line sent in pieces, for a line too long to hold whole: the pieces
// of a line, then its end, print what PrinterLine of the pieces joined prints.
void PrinterLinePiece(std::string_view piece);
void EndPrinterLine();

}  // namespace vexa
