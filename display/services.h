// The display and device services the programs are written against. Every
// operation works on TheMachine() and refuses (failure.h) what is out of range.
// Real-number coordinates are rounded half to even; rectangles take their two
// corners in either order and include both.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "display/image_block.h"

namespace vexa {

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

// Time and keyboard (pause.cpp, line_input.cpp, key_traps.cpp).
void Pause(int seconds);
std::string ReadLine();
void DefineKeyTrap(int trap, int flags, int scanCode);
void EnableKeyTrap(int trap);
void DisableKeyTrap(int trap);
int WaitKeyTrap();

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

// The printer (printer.cpp).
void PrinterLine(std::string_view text);

}  // namespace vexa
