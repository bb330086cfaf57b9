// Frames for terminals that draw sixel images. A frame sends only the bands of
// the picture that changed since the last one, each a sixel image of its own that
// starts and ends on the terminal's cell rows (or at the picture's bottom edge),
// placed by moving the cursor to its first cell row: some terminals pad an image
// to whole cells and paint the padding, and an image can only start at a cell.
// Colours are given as percentages, as the format has them.
#pragma once

#include <string>
#include <vector>

#include "host/terminal/terminal_picture.h"

namespace vexa {

// A band of the picture's pixel rows, [top, bottom).
struct SixelBand {
  int top = 0;
  int bottom = 0;
  friend bool operator==(const SixelBand&, const SixelBand&) = default;
};

// The bands of `current` to send after `previous`: runs of the cell rows (of
// `cellHeight` pixels) in which any pixel differs. Everything, as one band, when
// there is no previous frame or its size or colours differ.
std::vector<SixelBand> ChangedSixelBands(const IndexedPicture* previous,
                                         const IndexedPicture& current, int cellHeight);

// Appends the rows [band.top, band.bottom) of `picture` as one sixel image:
// DCS with a 1:1 pixel shape and unset pixels left as they are, the raster size,
// the colours the band uses, then its sixels six rows at a time, run-length coded.
void AppendSixelImage(const IndexedPicture& picture, SixelBand band, std::string& out);

// How many text rows a picture of `height` pixels takes when its top is at a
// cell boundary, and how many the terminal needs so that drawing it does not
// scroll: the terminal's cursor goes to the row below an image it drew.
int SixelRowsCovered(int height, int cellHeight);
int SixelRowsNeeded(int height, int cellHeight);

class SixelFrameEncoder {
 public:
  // Appends the bands of `picture` that changed since the last frame, each after
  // a move of the cursor to the cell row its top is on; the picture's top-left
  // corner is at the cell (row, column), 1-based.
  void Encode(const IndexedPicture& picture, int row, int column, int cellHeight, std::string& out);

  // The next frame is sent whole (the screen was cleared or the terminal resized).
  void Forget() { sent_ = false; }

 private:
  IndexedPicture last_;
  bool sent_ = false;
  int lastCellHeight_ = 0;
};

}  // namespace vexa
