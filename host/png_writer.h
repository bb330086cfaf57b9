// A minimal PNG writer for 8-bit RGB pictures: snapshots, screenshots, test and
// documentation pictures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "host/host.h"

namespace vexa {

// Writes the picture as a PNG file; refuses (failure.h) when the file cannot be written.
void WritePng(const std::filesystem::path& file, const RgbImage& image);

// The same for a picture with an alpha channel (RGBA, row-major): the icons.
void WritePngWithAlpha(const std::filesystem::path& file, int width, int height,
                       const std::vector<std::uint8_t>& rgba);

}  // namespace vexa
