/*
 * Rebuilds the screen a snapshot recorded from its JSON and the file beside it, and hands it on in
 * two forms: as the input of the terminal host, and as the picture expected on the terminal.
 * Graphics attributes are taken as they are, while text colours are worked out backwards from the
 * rendered PNG. Registers found that way show the right colour but need not carry the number the
 * machine used.
 */
#include "tests/host/terminal/shown_snapshot.h"

#include <array>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "machine/cp437.h"
#include "machine/render.h"
#include "tests/support/golden.h"
#include "tests/support/scenario.h"

namespace vexa::test {

namespace fs = std::filesystem;

ShownSnapshot LoadShownSnapshot(const fs::path& json) {
  const nlohmann::json info = nlohmann::json::parse(ReadWholeFile(json));
  ShownSnapshot shown;
  std::array<Color, kColorRegisterCount> registers{};
  for (std::size_t n = 0; n < registers.size(); ++n) {
    const auto& c = info.at("palette").at(n);
    registers[n] = {c.at(0).get<std::uint8_t>(), c.at(1).get<std::uint8_t>(),
                    c.at(2).get<std::uint8_t>()};
  }
  shown.palette = PaletteOf(registers);
  shown.readingLine = info.at("event").get<std::string>() == "readline";
  shown.cursor = {info.at("cursor").at(0).get<int>(), info.at("cursor").at(1).get<int>()};
  shown.textColor = info.at("text_color").get<int>();
  if (info.at("mode").get<std::string>() == "graphics") {
    shown.mode = ScreenMode::kGraphics;
    const std::string attributes = ReadWholeFile(fs::path(json).replace_extension(".attr"));
    shown.picture = {kScreenWidth, kScreenHeight,
                     std::vector<std::uint8_t>(attributes.begin(), attributes.end()),
                     shown.palette};
    // Later code finds a pixel at y * width + x without a check, so any other length is refused
    // here.
    if (shown.picture.pixels.size() != kScreenWidth * kScreenHeight) {
      throw std::runtime_error("no attributes beside " + json.string());
    }
    return shown;
  }
  // The text screen's characters from the JSON, each cell's colours from the
  // rendered picture: a lit pixel of the glyph is its foreground, an unlit one its
  // background, as the first register of that colour.
  shown.mode = ScreenMode::kText;
  const DecodedPng png = DecodePng(ReadWholeFile(fs::path(json).replace_extension(".png")));
  const auto font = VgaFont8x16();
  // The lowest register of a colour wins: if 0 and 8 hold the same colour, a pixel of it gives 0.
  // A colour outside the palette gives 0 as well.
  const auto registerOf = [&](int x, int y) {
    const std::uint8_t* rgb = &png.pixels[static_cast<std::size_t>((y * png.width + x) * 3)];
    for (std::size_t n = 0; n < 16; ++n) {
      if (shown.palette[n] == Rgb{rgb[0], rgb[1], rgb[2]}) return static_cast<int>(n);
    }
    return 0;
  };
  for (int row = 0; row < kTextRows; ++row) {
    const std::string utf8 = info.at("text").at(row).get<std::string>();
    int column = 0;
    // `at` counts bytes and `column` counts characters, as one character may take up to four
    // bytes. Cells behind the end of a short row keep their default.
    for (std::size_t at = 0; at < utf8.size() && column < kTextColumns; ++column) {
      const auto lead = static_cast<unsigned char>(utf8[at]);
      // The lead byte tells the length, and the mask keeps its payload bits. U+2580 is E2 96 80:
      // length 3, 0xE2 & 0x0F is 2, then 0x96, then 0x2580.
      const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
      char32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
      for (std::size_t k = 1; k < length; ++k) {
        code = (code << 6) | (static_cast<unsigned char>(utf8[at + k]) & 0x3Fu);
      }
      at += length;
      const std::uint8_t character = Cp437FromUnicode(code).value_or(' ');
      // -1 means that no pixel of this kind has been seen in the cell yet.
      int foreground = -1;
      int background = -1;
      for (int y = 0; y < kCellHeight; ++y) {
        const std::uint8_t bits = font[static_cast<std::size_t>(character * kCellHeight + y)];
        for (int x = 0; x < 8; ++x) {
          // Cells are 9 pixels apart but a glyph row has 8 bits, so the ninth pixel column is not
          // looked at.
          const int found = registerOf(column * 9 + x, row * kCellHeight + y);
          ((bits & (0x80 >> x)) != 0 ? foreground : background) = found;
        }
      }
      // A blank has no lit pixel, so its foreground is unknown and becomes 7; on register 1 its
      // attribute is 0x17. A glyph without unlit pixels gets its foreground as background too.
      if (foreground < 0) foreground = 7;
      if (background < 0) background = foreground;
      shown.text.cells[CellIndex(row, column)] = {
          character, static_cast<std::uint8_t>(background << 4 | foreground)};
    }
  }
  return shown;
}

// The snapshot counts cursor cells from 1 and the box counts pixels from 0, so row 1, column 1
// gives left 0 and top kCursorTop. Without a line being read the cursor is left unset.
ScreenToShow ScreenOfSnapshot(const ShownSnapshot& shown) {
  ScreenToShow screen;
  screen.mode = shown.mode;
  screen.picture = shown.picture;
  screen.text = shown.text;
  screen.palette = shown.palette;
  if (shown.readingLine) {
    // The two modes have cells of different widths, and the box must be as wide as a cell of the
    // screen it lies on.
    const int cellWidth = shown.mode == ScreenMode::kGraphics ? kCellWidth : kTextCellWidth;
    const Rgb& color = shown.palette[static_cast<std::size_t>(shown.textColor & 0x0F)];
    screen.cursor = CursorBox{.left = (shown.cursor.column - 1) * cellWidth,
                              .top = (shown.cursor.row - 1) * kCellHeight + kCursorTop,
                              .width = cellWidth,
                              .height = kCursorHeight,
                              .red = color.red,
                              .green = color.green,
                              .blue = color.blue};
  }
  return screen;
}

// For graphics snapshots only: a text snapshot has no pixels for the cursor to be written into.
// The result is a copy, so the snapshot keeps its picture without the cursor.
IndexedPicture ShownPicture(const ShownSnapshot& shown) {
  IndexedPicture picture = shown.picture;
  if (!shown.readingLine) return picture;
  const int x = (shown.cursor.column - 1) * kCellWidth;
  const int y = (shown.cursor.row - 1) * kCellHeight + 14;
  for (int dy = 0; dy < 2; ++dy) {
    for (int dx = 0; dx < kCellWidth; ++dx) {
      picture.pixels[static_cast<std::size_t>((y + dy) * kScreenWidth + x + dx)] =
          static_cast<std::uint8_t>(shown.textColor & 0x0F);
    }
  }
  return picture;
}

}  // namespace vexa::test
