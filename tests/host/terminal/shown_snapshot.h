// A headless snapshot (NNNN.json with its .attr or .png) as the machine state it
// shows: the graphics screen's attributes, or the text screen's characters and
// attributes (read back from the rendered picture), the palette, and the line
// cursor where the snapshot was taken at a ReadLine.
#pragma once

#include <filesystem>

#include "host/host.h"
#include "host/terminal/terminal_frames.h"
#include "host/terminal/terminal_picture.h"

namespace vexa::test {

struct ShownSnapshot {
  ScreenMode mode = ScreenMode::kText;
  IndexedPicture picture;  // graphics
  TextScreen text;         // text
  Palette palette{};
  bool readingLine = false;
  TextCursor cursor;
  int textColor = 7;
};

// Throws std::runtime_error when the files cannot be read.
ShownSnapshot LoadShownSnapshot(const std::filesystem::path& json);

// The snapshot as the terminal host is given it at a frame: its screen, and the
// line cursor on where a line is being read.
ScreenToShow ScreenOfSnapshot(const ShownSnapshot& shown);

// The graphics picture as shown: with the line cursor (an underline in the text
// colour, rows 14 and 15 of its cell) where a line is being read.
IndexedPicture ShownPicture(const ShownSnapshot& shown);

}  // namespace vexa::test
