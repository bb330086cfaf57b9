// PNG: the signature, then IHDR, one IDAT holding the zlib stream of the filtered
// rows (filter type 0 on every row), and IEND; each chunk with its CRC-32.
#include "host/png_writer.h"

#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "machine/failure.h"
#include "machine/services.h"

namespace vexa {
namespace {

void AppendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void AppendChunk(std::vector<std::uint8_t>& out, std::string_view type,
                 const std::vector<std::uint8_t>& data) {
  AppendBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0, out.data() + typeAt, static_cast<uInt>(out.size() - typeAt));
  AppendBigEndian(out, static_cast<std::uint32_t>(crc));
}

std::vector<std::uint8_t> CompressedRows(int width, int height, int channels,
                                         const std::vector<std::uint8_t>& pixels) {
  const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
  std::vector<std::uint8_t> filtered;
  filtered.reserve((rowBytes + 1) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    filtered.push_back(0);
    const auto row =
        pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * rowBytes);
    filtered.insert(filtered.end(), row, row + static_cast<std::ptrdiff_t>(rowBytes));
  }
  uLongf size = compressBound(static_cast<uLong>(filtered.size()));
  std::vector<std::uint8_t> compressed(size);
  // Screens are a few flat colours: the fastest level already packs them tightly.
  if (compress2(compressed.data(), &size, filtered.data(), static_cast<uLong>(filtered.size()),
                Z_BEST_SPEED) != Z_OK) {
    Refuse("cannot compress a PNG picture");
  }
  compressed.resize(size);
  return compressed;
}

// Colour type 2 (RGB) or 6 (RGB with alpha), 8 bits each.
void WritePngFile(const std::filesystem::path& file, int width, int height, int channels,
                  const std::vector<std::uint8_t>& pixels) {
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  AppendBigEndian(header, static_cast<std::uint32_t>(width));
  AppendBigEndian(header, static_cast<std::uint32_t>(height));
  const std::uint8_t colorType = channels == 4 ? 6 : 2;
  header.insert(header.end(),
                {8, colorType, 0, 0, 0});  // 8 bits, deflate, filtered rows, no interlace
  AppendChunk(png, "IHDR", header);
  AppendChunk(png, "IDAT", CompressedRows(width, height, channels, pixels));
  AppendChunk(png, "IEND", {});

  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(file.c_str(), "wb"),
                                                            &std::fclose);
  if (!out || std::fwrite(png.data(), 1, png.size(), out.get()) != png.size() ||
      std::fflush(out.get()) != 0) {
    Refuse("cannot write " + file.string() + ": " + std::strerror(errno));
  }
}

}  // namespace

void WritePng(const std::filesystem::path& file, const RgbImage& image) {
  WritePngFile(file, image.width, image.height, 3, image.pixels);
}

void WritePngWithAlpha(const std::filesystem::path& file, int width, int height,
                       const std::vector<std::uint8_t>& rgba) {
  WritePngFile(file, width, height, 4, rgba);
}

}  // namespace vexa
