// Frames for terminals with the kitty graphics protocol. Each frame is the whole
// picture as a 4-bit indexed PNG (4-14 KB for a screen of the programs), sent
// under one image id and placement, so that each new frame replaces the last in
// place. Partial edits of an image (a=f) are not used: some versions of the
// terminal stretch the edited band over the whole image.
#pragma once

#include <string>
#include <string_view>

#include "host/png_writer.h"
#include "host/terminal/terminal_picture.h"

namespace vexa {

// The image id the host's frames go under.
inline constexpr int kKittyImageId = 31;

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

// Deletes the frames' image and frees its data.
std::string KittyDeleteImage(int imageId = kKittyImageId);

// Standard base64 (with padding), as the protocol's payloads are.
void AppendBase64(std::string& out, std::string_view bytes);

}  // namespace vexa
