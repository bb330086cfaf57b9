/*
 * Turns the showing screen's cursor position and text colour into a pixel box, while a line is
 * being read.
 */
#include "host/line_cursor.h"

#include <cstddef>

#include "machine/render.h"

namespace vexa {

std::optional<CursorBox> LineCursorBox(const Machine& machine) {
  if (!machine.readingLine) return std::nullopt;
  const bool graphics = machine.mode == ScreenMode::kGraphics;
  const TextCursor& cursor = graphics ? machine.graphics.cursor : machine.text.cursor;
  const int textColor = graphics ? machine.graphics.textColor : machine.text.textColor;
  const int cellWidth = graphics ? kCellWidth : kTextCellWidth;
  // The mask keeps the index within 0 to 15.
  const Color& color = machine.registers[static_cast<std::size_t>(textColor & 0x0F)];
  // Cells count from 1: row 3 starts at pixel row 32, so its underline starts at 46.
  return CursorBox{.left = (cursor.column - 1) * cellWidth,
                   .top = (cursor.row - 1) * kCellHeight + kCursorTop,
                   .width = cellWidth,
                   .height = kCursorHeight,
                   .red = Expand6To8(color.red),
                   .green = Expand6To8(color.green),
                   .blue = Expand6To8(color.blue)};
}

}  // namespace vexa
