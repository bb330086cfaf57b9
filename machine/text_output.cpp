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
#include "machine/text_layer.h"

namespace vexa {

namespace {

bool GraphicsShowing() {
  return TheMachine().mode == ScreenMode::kGraphics;
}

int LastRow() {
  return GraphicsShowing() ? kGraphicsTextRows : kTextRows;
}

// The ink of each character of the 8 x 16 font, for the text layer.
const InkBoxes& FontInk() {
  static const InkBoxes ink = [] {
    InkBoxes boxes;
    for (int c = 0; c < 256; ++c) {
      const std::uint8_t* glyph = VgaFont8x16().data() + c * kCellHeight;
      PixelBox box{kCellWidth, kCellHeight, -1, -1};
      for (int y = 0; y < kCellHeight; ++y) {
        for (int x = 0; x < kCellWidth; ++x) {
          if ((glyph[y] & (0x80 >> x)) == 0) continue;
          box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
                 std::max(box.bottom, y)};
        }
      }
      boxes[static_cast<std::size_t>(c)] =
          box.right < box.left ? BlankInk(kCellWidth, kCellHeight) : box;
    }
    return boxes;
  }();
  return ink;
}

// Cell c of a row's grid is column c: the cells of text at the cursor.
LetterGrid RowGrid(int row) {
  return {(row - 1) * kCellHeight, -kCellWidth, kCellWidth, kCellWidth, kCellHeight};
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
  LetterCells(RowGrid(at.row), static_cast<std::size_t>(at.column), &character, 1, FontInk());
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
    ScrollLettering(kCellHeight);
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

// The log's entry of a PrintText: where its first character goes.
void LogPrinted(std::string_view text, const TextCursor& cursor) {
  const bool graphics = GraphicsShowing();
  TextCursor at = cursor;
  if (at.column > kTextColumns) at = {std::min(at.row + 1, LastRow()), 1};
  const TextEvent event = TheMachine().readingLine ? TextEvent::kTyped : TextEvent::kPrinted;
  if (graphics) {
    LogText(event, true, (at.column - 1) * kCellWidth, (at.row - 1) * kCellHeight, text);
  } else {
    LogText(event, false, at.column, at.row, text);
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
  if (FollowingTextLog() && !text.empty()) LogPrinted(text, cursor);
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
