// Frames for terminals with the kitty graphics protocol. Each frame is the whole
// picture as a 4-bit indexed PNG (4-14 KB for a screen of the programs), sent
// under one image id and placement, so that each new frame replaces the last in
// place. Partial edits of an image (a=f) are not used: some versions of the
// terminal stretch the edited band over the whole image. The line cursor is an
// image of its own placed over the frame, so that its blink costs a placement
// (a few dozen bytes) rather than a frame: what a terminal over a slow link
// would otherwise be sent twice a second at every prompt.
#pragma once

#include <string>
#include <string_view>

#include "host/png_writer.h"
#include "host/terminal/terminal_picture.h"

namespace vexa {

// The image id the host's frames go under, and the line cursor's.
inline constexpr int kKittyImageId = 31;
inline constexpr int kKittyCursorImageId = 32;

class KittyFrameEncoder {
 public:
  // Appends the frame: a move of the cursor to the cell at `row`, `column`
  // (1-based) where the picture's top-left corner goes, then the picture's PNG in
  // base64, in pieces of at most 4096 bytes. The cursor does not move past the
  // picture (so it never scrolls the screen) and the terminal does not answer.
  void Encode(const IndexedPicture& picture, int row, int column, std::string& out);

 private:
  PngWriter png_;
};

// The line cursor over the frame: a box of one colour, `width` x `height` pixels,
// its top-left corner `x`, `y` pixels into the cell at `row`, `column` (1-based).
struct KittyCursor {
  int row = 1;
  int column = 1;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  Rgb color{};
  friend bool operator==(const KittyCursor&, const KittyCursor&) = default;
};

// Appends the cursor's image and shows it over the frame (a=T), or, where the
// terminal holds it already (`transmit` false: the same size and colour), only
// places it again (a=p). Either way the placement replaces one shown before, the
// terminal's cursor does not move, and it does not answer.
void AppendKittyCursor(const KittyCursor& cursor, bool transmit, std::string& out);

// Takes the cursor's placement away and keeps its image for the next blink.
std::string KittyHideCursor();

// Deletes the frames' image and frees its data.
std::string KittyDeleteImage(int imageId = kKittyImageId);

// Standard base64 (with padding), as the protocol's payloads are.
void AppendBase64(std::string& out, std::string_view bytes);

}  // namespace vexa
