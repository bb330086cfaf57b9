/*
 * Plays a GIF onto one RGB canvas and keeps a copy of the whole canvas for each frame. giflib
 * reads the complete file first; the frames are then drawn in file order, since each builds on
 * what the ones before left. A second buffer, one byte a pixel, follows which pixels have been
 * drawn, and both buffers are cleared together when a frame is disposed to the background.
 */
#include "tests/support/gif_reader.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace vexa::test {

std::int64_t GifMovie::TotalDelay() const {
  std::int64_t total = 0;
  for (const GifFrame& frame : frames) total += frame.delay;
  return total;
}

GifMovie ReadGif(const std::filesystem::path& file) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(file.c_str(), &error);
  if (gif == nullptr) throw std::runtime_error("cannot open " + file.string());
  if (DGifSlurp(gif) == GIF_ERROR) {
    // Copied before the close, which frees the structure that holds the error code.
    const std::string why = GifErrorString(gif->Error);
    DGifCloseFile(gif, &error);
    throw std::runtime_error("cannot read " + file.string() + ": " + why);
  }
  GifMovie movie;
  movie.width = gif->SWidth;
  movie.height = gif->SHeight;
  std::vector<std::uint8_t> canvas(static_cast<std::size_t>(movie.width * movie.height) * 3, 0);
  std::vector<std::uint8_t> drawn(static_cast<std::size_t>(movie.width * movie.height), 0);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    GraphicsControlBlock control{};
    // For a frame without a graphics control block giflib fills in no delay and no transparent
    // colour.
    DGifSavedExtensionToGCB(gif, i, &control);
    for (int e = 0; e < image.ExtensionBlockCount; ++e) {
      const ExtensionBlock& block = image.ExtensionBlocks[e];
      if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
          std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0) {
        movie.loops = true;
      }
    }
    const GifImageDesc& desc = image.ImageDesc;
    // A frame's own colour table takes precedence over the file's shared one.
    const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
    if (map == nullptr) throw std::runtime_error("a frame without colours");
    for (int y = 0; y < desc.Height; ++y) {
      for (int x = 0; x < desc.Width; ++x) {
        const int index = image.RasterBits[y * desc.Width + x];
        // A transparent pixel keeps the canvas as it was and does not count as drawn.
        if (index == control.TransparentColor) continue;
        const GifColorType& color = map->Colors[index];
        const std::size_t at =
            (static_cast<std::size_t>(desc.Top + y) * movie.width + desc.Left + x) * 3;
        canvas[at] = color.Red;
        canvas[at + 1] = color.Green;
        canvas[at + 2] = color.Blue;
        // `at` counts bytes, three a pixel, so at / 3 is the pixel's place in `drawn`.
        drawn[at / 3] = 1;
      }
    }
    // Counted after drawing and before disposal, so it describes the frame as it is shown.
    const auto undrawn = std::count(drawn.begin(), drawn.end(), 0);
    movie.frames.push_back(
        {control.DelayTime, desc.Left, desc.Top, desc.Width, desc.Height, canvas, undrawn});
    // Only the frame's own rectangle is cleared, after the copy was stored, so the change is first
    // seen in the next frame.
    if (control.DisposalMode == DISPOSE_BACKGROUND) {
      for (int y = 0; y < desc.Height; ++y) {
        const std::size_t row = static_cast<std::size_t>(desc.Top + y) * movie.width + desc.Left;
        std::memset(&canvas[row * 3], 0, static_cast<std::size_t>(desc.Width) * 3);
        std::memset(&drawn[row], 0, static_cast<std::size_t>(desc.Width));
      }
    }
  }
  DGifCloseFile(gif, &error);
  return movie;
}

// The rectangle must lie inside the picture: the iterators are not checked against its edges.
std::vector<std::uint8_t> Crop(const GifMovie& movie, const GifFrame& frame, int left, int top,
                               int width, int height) {
  std::vector<std::uint8_t> part;
  part.reserve(static_cast<std::size_t>(width * height) * 3);
  for (int y = top; y < top + height; ++y) {
    const auto row =
        frame.shown.begin() +
        static_cast<std::ptrdiff_t>((static_cast<std::size_t>(y) * movie.width + left) * 3);
    part.insert(part.end(), row, row + width * 3);
  }
  return part;
}

}  // namespace vexa::test
