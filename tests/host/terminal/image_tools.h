// Pictures read back by tools of their own, not by this project's code: sixel
// images decoded by libsixel's sixel2png, any picture turned into plain RGB by
// ImageMagick. For the tests that check the terminal's images as a terminal
// would draw them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "host/host.h"

namespace vexa::test {

// Whether sixel2png and convert can be run.
bool ImageToolsPresent();

// One sixel image (ESC P ... ESC \) as sixel2png draws it; none when it fails.
std::optional<RgbImage> DecodeSixel(const std::string& image);

// A kitty image's payload (a PNG in base64) as ImageMagick reads it; none when it fails.
std::optional<RgbImage> DecodeKittyImage(const std::string& base64);

// Any picture file ImageMagick reads, as RGB; none when it fails.
std::optional<RgbImage> ReadPicture(const std::filesystem::path& file);

// The largest difference of one colour component between two pictures of one
// size (-1 when the sizes differ), and how many pixels differ at all.
struct PictureDifference {
  int largest = 0;
  long pixels = 0;
};
PictureDifference Difference(const RgbImage& a, const RgbImage& b);

}  // namespace vexa::test
