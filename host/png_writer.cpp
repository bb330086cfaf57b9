// PNG: the signature, then IHDR, one IDAT holding the zlib stream of the filtered
// rows (filter type 0 on every row), and IEND; each chunk with its CRC-32.
#include "host/png_writer.h"

#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "machine/failure.h"
#include "machine/services.h"

namespace vexa {

// What a picture is written with: the filtered rows, the compressed stream, the
// file's bytes, and the compressor, reset for each picture (the stream is the one
// compress2 at Z_BEST_SPEED makes).
struct PngWriter::Buffers {
  std::vector<std::uint8_t> filtered;
  std::vector<std::uint8_t> compressed;
  std::vector<std::uint8_t> png;
  // The last picture written and its size: the same picture again (a screen that
  // has not changed since the last snapshot) is not compressed again.
  std::vector<std::uint8_t> lastPixels;
  int lastWidth = 0;
  int lastHeight = 0;
  int lastChannels = 0;
  z_stream stream{};
  bool streamReady = false;

  ~Buffers() {
    if (streamReady) deflateEnd(&stream);
  }
};

namespace {

void AppendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void AppendChunk(std::vector<std::uint8_t>& out, std::string_view type, const std::uint8_t* data,
                 std::size_t size) {
  AppendBigEndian(out, static_cast<std::uint32_t>(size));
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data, data + size);
  const uLong crc = crc32(0, out.data() + typeAt, static_cast<uInt>(out.size() - typeAt));
  AppendBigEndian(out, static_cast<std::uint32_t>(crc));
}

// The rows, each after its filter byte (type 0), into `buffers.filtered`.
void FilterRows(PngWriter::Buffers& buffers, int width, int height, int channels,
                const std::vector<std::uint8_t>& pixels) {
  const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
  std::vector<std::uint8_t>& filtered = buffers.filtered;
  filtered.resize((rowBytes + 1) * static_cast<std::size_t>(height));
  std::uint8_t* at = filtered.data();
  for (int y = 0; y < height; ++y) {
    *at++ = 0;
    std::memcpy(at, pixels.data() + static_cast<std::size_t>(y) * rowBytes, rowBytes);
    at += rowBytes;
  }
}

// `buffers.filtered` compressed into `buffers.compressed`.
void CompressRows(PngWriter::Buffers& buffers) {
  std::vector<std::uint8_t>& filtered = buffers.filtered;
  z_stream& stream = buffers.stream;
  // Screens are a few flat colours: the fastest level already packs them tightly.
  const int ready =
      buffers.streamReady ? deflateReset(&stream) : deflateInit(&stream, Z_BEST_SPEED);
  if (ready != Z_OK) Refuse("cannot compress a PNG picture");
  buffers.streamReady = true;
  const uLong bound = deflateBound(&stream, static_cast<uLong>(filtered.size()));
  if (buffers.compressed.size() < bound) buffers.compressed.resize(bound);
  stream.next_in = filtered.data();
  stream.avail_in = static_cast<uInt>(filtered.size());
  stream.next_out = buffers.compressed.data();
  stream.avail_out = static_cast<uInt>(buffers.compressed.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) Refuse("cannot compress a PNG picture");
}

// The file's bytes into `buffers.png`, from the rows in `buffers.filtered`: 8-bit
// RGB (colour type 2), RGB with alpha (6), or a palette (3) of `palette`'s entries.
void AssemblePng(PngWriter::Buffers& buffers, int width, int height, std::uint8_t bitDepth,
                 std::uint8_t colorType, std::span<const std::uint8_t> palette) {
  std::vector<std::uint8_t>& png = buffers.png;
  png.assign({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
  std::vector<std::uint8_t> header;
  AppendBigEndian(header, static_cast<std::uint32_t>(width));
  AppendBigEndian(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(),
                {bitDepth, colorType, 0, 0, 0});  // deflate, filtered rows, no interlace
  AppendChunk(png, "IHDR", header.data(), header.size());
  if (!palette.empty()) AppendChunk(png, "PLTE", palette.data(), palette.size());
  CompressRows(buffers);
  AppendChunk(png, "IDAT", buffers.compressed.data(), buffers.stream.total_out);
  AppendChunk(png, "IEND", nullptr, 0);
}

void MakePng(PngWriter::Buffers& buffers, int width, int height, int channels,
             const std::vector<std::uint8_t>& pixels);

// Colour type 2 (RGB) or 6 (RGB with alpha), 8 bits each.
void WritePngFile(PngWriter::Buffers& buffers, const std::filesystem::path& file, int width,
                  int height, int channels, const std::vector<std::uint8_t>& pixels) {
  std::vector<std::uint8_t>& png = buffers.png;
  const bool same = width == buffers.lastWidth && height == buffers.lastHeight &&
                    channels == buffers.lastChannels && pixels == buffers.lastPixels;
  if (!same) {
    buffers.lastWidth = 0;  // until the new picture's bytes are made
    MakePng(buffers, width, height, channels, pixels);
    buffers.lastPixels = pixels;
    buffers.lastWidth = width;
    buffers.lastHeight = height;
    buffers.lastChannels = channels;
  }

  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(file.c_str(), "wb"),
                                                            &std::fclose);
  if (!out || std::fwrite(png.data(), 1, png.size(), out.get()) != png.size() ||
      std::fflush(out.get()) != 0) {
    Refuse("cannot write " + file.string() + ": " + std::strerror(errno));
  }
}

// The file's bytes into `buffers.png`.
void MakePng(PngWriter::Buffers& buffers, int width, int height, int channels,
             const std::vector<std::uint8_t>& pixels) {
  FilterRows(buffers, width, height, channels, pixels);
  AssemblePng(buffers, width, height, 8, channels == 4 ? 6 : 2, {});
}

}  // namespace

PngWriter::PngWriter() : buffers_(std::make_unique<Buffers>()) {}
PngWriter::~PngWriter() = default;

void PngWriter::Write(const std::filesystem::path& file, const RgbImage& image) {
  WritePngFile(*buffers_, file, image.width, image.height, 3, image.pixels);
}

const std::vector<std::uint8_t>& PngWriter::EncodeIndexed(
    int width, int height, std::span<const std::uint8_t> indices,
    std::span<const std::uint8_t, 48> palette) {
  Buffers& buffers = *buffers_;
  buffers.lastWidth = 0;  // buffers.png no longer holds the last picture written
  const auto columns = static_cast<std::size_t>(width);
  const std::size_t rowBytes = (columns + 1) / 2;
  std::vector<std::uint8_t>& filtered = buffers.filtered;
  filtered.resize((rowBytes + 1) * static_cast<std::size_t>(height));
  std::uint8_t* at = filtered.data();
  const std::uint8_t* from = indices.data();
  for (int y = 0; y < height; ++y) {
    *at++ = 0;
    for (std::size_t x = 0; x + 1 < columns; x += 2, from += 2) {
      *at++ = static_cast<std::uint8_t>((from[0] & 0x0F) << 4 | (from[1] & 0x0F));
    }
    if (columns % 2 != 0) *at++ = static_cast<std::uint8_t>((*from++ & 0x0F) << 4);
  }
  AssemblePng(buffers, width, height, 4, 3, palette);
  return buffers.png;
}

void PngWriter::WriteWithAlpha(const std::filesystem::path& file, int width, int height,
                               const std::vector<std::uint8_t>& rgba) {
  WritePngFile(*buffers_, file, width, height, 4, rgba);
}

void WritePng(const std::filesystem::path& file, const RgbImage& image) {
  PngWriter().Write(file, image);
}

void WritePngWithAlpha(const std::filesystem::path& file, int width, int height,
                       const std::vector<std::uint8_t>& rgba) {
  PngWriter().WriteWithAlpha(file, width, height, rgba);
}

}  // namespace vexa
