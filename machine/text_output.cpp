// Text at the cursor, on whichever screen is showing.
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "machine/cp437.h"
#include "machine/emulated_time.h"
#include "machine/failure.h"
#include "machine/machine.h"
#include "machine/service_checks.h"
#include "machine/services.h"

namespace vexa {

namespace {

bool GraphicsShowing() {
  return TheMachine().mode == ScreenMode::kGraphics;
}

int LastRow() {
  return GraphicsShowing() ? kGraphicsTextRows : kTextRows;
}

// Graphics cells are opaque: glyph pixels in the text colour, the rest attribute 0.
void DrawGraphicsCharacter(std::uint8_t character, const TextCursor& at) {
  GraphicsScreen& screen = SettledMachine().graphics;
  const auto color = static_cast<std::uint8_t>(screen.textColor);
  const std::uint8_t* glyph = VgaFont8x16().data() + character * kCellHeight;
  std::uint8_t* cellTopLeft = screen.pixels.data() + (at.row - 1) * kCellHeight * kScreenWidth +
                              (at.column - 1) * kCellWidth;
  for (int y = 0; y < kCellHeight; ++y) {
    std::uint8_t* pixel = cellTopLeft + y * kScreenWidth;
    for (int x = 0; x < kCellWidth; ++x) {
      pixel[x] = (glyph[y] & (0x80 >> x)) ? color : 0;
    }
  }
}

void WriteCharacter(std::uint8_t character, const TextCursor& at) {
  if (GraphicsShowing()) {
    DrawGraphicsCharacter(character, at);
  } else {
    TextScreen& screen = TheMachine().text;
    screen.cells[CellIndex(at.row - 1, at.column - 1)] =
        TextCell{character, static_cast<std::uint8_t>(screen.textColor)};
  }
}

// Everything moves up one text row; the new bottom row is blank.
void ScrollUp() {
  Machine& machine = SettledMachine();
  if (GraphicsShowing()) {
    constexpr int kRowPixels = kCellHeight * kScreenWidth;
    auto& pixels = machine.graphics.pixels;
    std::memmove(pixels.data(), pixels.data() + kRowPixels, pixels.size() - kRowPixels);
    std::fill(pixels.end() - kRowPixels, pixels.end(), 0);
  } else {
    auto& cells = machine.text.cells;
    std::copy(cells.begin() + kTextColumns, cells.end(), cells.begin());
    std::fill(cells.end() - kTextColumns, cells.end(),
              TextCell{' ', static_cast<std::uint8_t>(machine.text.textColor)});
  }
}

void StartNextRow(TextCursor& cursor) {
  cursor.column = 1;
  if (cursor.row >= LastRow()) {
    ScrollUp();
  } else {
    ++cursor.row;
  }
}

}  // namespace

void LocateCursor(int row, int column) {
  if (row < 1 || row > LastRow() || column < 1 || column > kTextColumns) {
    Refuse("LocateCursor: row " + std::to_string(row) + ", column " + std::to_string(column) +
           " is off the screen (rows 1 to " + std::to_string(LastRow()) + ", columns 1 to 80)");
  }
  CurrentCursor() = TextCursor{row, column};
}

void SetTextColor(int attribute) {
  RequireAttribute("SetTextColor", attribute);
  CurrentTextColor() = attribute;
}

// A character written in column 80 leaves the cursor just past the row; the wrap to
// the next row happens before the next character, or at the end of the text. So a
// text that exactly fills a row and then ends its line moves down one row, not two.
void PrintText(std::string_view text, bool lineEnd) {
  TextCursor& cursor = CurrentCursor();
  for (const char character : text) {
    if (cursor.column > kTextColumns) StartNextRow(cursor);
    WriteCharacter(static_cast<std::uint8_t>(character), cursor);
    ++cursor.column;
  }
  if (lineEnd || cursor.column > kTextColumns) StartNextRow(cursor);
  ChargeCharacters(static_cast<std::int64_t>(text.size()));
}

void PrintAt(int row, int column, std::string_view text) {
  LocateCursor(row, column);
  PrintText(text, true);
}

void PrintNumber(std::int16_t n) {
  const int value = n;
  char text[8];  // sign, at most five digits, blank
  text[0] = value < 0 ? '-' : ' ';
  char* end = std::to_chars(text + 1, text + sizeof text - 1, std::abs(value)).ptr;
  *end++ = ' ';
  PrintText(std::string_view(text, static_cast<std::size_t>(end - text)), true);
}

}  // namespace vexa
