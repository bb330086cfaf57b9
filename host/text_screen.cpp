/*
 * Converts the machine's text cells from code page 437 to Unicode, either as coloured cells or as
 * plain UTF-8 lines. Both walk the cells in order and change nothing in the machine.
 */
#include "host/text_screen.h"

#include <cstddef>

#include "machine/cp437.h"
#include "machine/render.h"

namespace vexa {
namespace {

// The mask keeps the low four bits, so attribute 0x1E gives register 14 as foreground and, shifted
// right by 4, register 1 as background.
Rgb RegisterColor(const Machine& machine, int attributeNibble) {
  const Color& color = machine.registers[static_cast<std::size_t>(attributeNibble & 0x0F)];
  return {Expand6To8(color.red), Expand6To8(color.green), Expand6To8(color.blue)};
}

}  // namespace

UnicodeScreen UnicodeTextScreen(const Machine& machine) {
  UnicodeScreen screen;
  for (std::size_t i = 0; i < screen.size(); ++i) {
    const TextCell& cell = machine.text.cells[i];
    // The attribute's high nibble is all background: the text screen does not blink.
    screen[i] = {UnicodeFromCp437(cell.character), RegisterColor(machine, cell.attribute),
                 RegisterColor(machine, cell.attribute >> 4)};
  }
  return screen;
}

std::string ClosingTextScreen(const TextScreen& screen) {
  std::string out;
  for (int row = 0; row < kTextRows; ++row) {
    std::string line;
    std::size_t lineKeep = 0;
    for (int column = 0; column < kTextColumns; ++column) {
      const char32_t c = UnicodeFromCp437(screen.cells[CellIndex(row, column)].character);
      AppendUtf8(line, c);
      // A length in bytes, not columns: after "é" and a blank, line holds 3 bytes and lineKeep is
      // 2.
      if (c != U' ') lineKeep = line.size();
    }
    if (lineKeep == 0) continue;
    line.resize(lineKeep);
    out += line + '\n';
  }
  return out;
}

}  // namespace vexa
