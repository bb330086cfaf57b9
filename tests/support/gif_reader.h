// Reads an animated GIF back as the frames a player shows: each frame composed
// onto the picture as the ones before left it (their disposal honoured), as RGB.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace vexa::test {

struct GifFrame {
  int delay = 0;  // hundredths of a second
  int left = 0;   // where the frame's own image lies on the picture
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> shown;  // the whole picture as shown, RGB, row-major
  // Pixels of the picture that no frame so far has drawn, or that a disposal
  // cleared since: shown black here, transparent in a browser.
  std::int64_t undrawn = 0;
};

struct GifMovie {
  int width = 0;
  int height = 0;
  bool loops = false;  // a NETSCAPE2.0 loop block
  std::vector<GifFrame> frames;

  std::int64_t TotalDelay() const;
};

// Throws std::runtime_error when the file cannot be read as a GIF.
GifMovie ReadGif(const std::filesystem::path& file);

// The part of a frame at (left, top) of `width` x `height`, RGB.
std::vector<std::uint8_t> Crop(const GifMovie& movie, const GifFrame& frame, int left, int top,
                               int width, int height);

}  // namespace vexa::test
