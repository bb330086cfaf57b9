// A minimal PNG writer for 8-bit RGB pictures (snapshots, screenshots, test and
// documentation pictures) and 4-bit indexed ones (the terminal's graphics frames).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "host/host.h"

namespace vexa {

// Writes the picture as a PNG file; refuses (failure.h) when the file cannot be written.
void WritePng(const std::filesystem::path& file, const RgbImage& image);

// The same, keeping its buffers and its compressor from one picture to the next:
// for a host that writes many (snapshots). The files are the same byte for byte.
class PngWriter {
 public:
  PngWriter();
  ~PngWriter();
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;

  void Write(const std::filesystem::path& file, const RgbImage& image);
  void WriteWithAlpha(const std::filesystem::path& file, int width, int height,
                      const std::vector<std::uint8_t>& rgba);

  // The bytes of a 4-bit indexed PNG (colour type 3) in memory: `indices` holds one
  // palette index (0..15) a pixel, row-major; `palette` 16 RGB entries. Valid until
  // the next call. For pictures sent rather than written (the terminal's frames).
  const std::vector<std::uint8_t>& EncodeIndexed(int width, int height,
                                                 std::span<const std::uint8_t> indices,
                                                 std::span<const std::uint8_t, 48> palette);

  struct Buffers;  // png_writer.cpp's own

 private:
  std::unique_ptr<Buffers> buffers_;
};

// The same for a picture with an alpha channel (RGBA, row-major): the icons.
void WritePngWithAlpha(const std::filesystem::path& file, int width, int height,
                       const std::vector<std::uint8_t>& rgba);

}  // namespace vexa
