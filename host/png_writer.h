// A minimal PNG writer for 8-bit RGB pictures: snapshots, screenshots, test and
// documentation pictures.
#pragma once

#include <filesystem>

#include "host/host.h"

namespace vexa {

// Writes the picture as a PNG file; refuses (failure.h) when the file cannot be written.
void WritePng(const std::filesystem::path& file, const RgbImage& image);

}  // namespace vexa
