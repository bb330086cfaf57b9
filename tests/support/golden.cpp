/*
 * Compares a snapshot with its stored golden, a JSON file and a 4-bit indexed PNG. The snapshot's
 * screen is reduced to register numbers plus a palette and encoded here, so that equal screens
 * give equal bytes and the comparison can be of whole files. The decoder serves two ends: it reads
 * the rendered text screen to recover its register numbers, and it reads both pictures to describe
 * a mismatch. It takes only the plain PNG forms needed for that and throws on others.
 */
#include "tests/support/golden.h"

#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>

#include "machine/render.h"

namespace vexa::test {
namespace {

namespace fs = std::filesystem;

// Holds no zero byte, so the view made from the literal has all 8 bytes.
constexpr std::string_view kSignature = "\x89PNG\r\n\x1a\n";

void AppendBigEndian(std::string& out, std::uint32_t value) {
  // The highest byte goes first, as PNG stores numbers: 640 becomes 00 00 02 80.
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift);
}

std::uint32_t BigEndianAt(const std::string& bytes, std::size_t at) {
  if (at + 4 > bytes.size()) throw std::runtime_error("PNG cut short");
  std::uint32_t value = 0;
  // char may be signed; without the cast a byte from 0x80 up would be extended with ones and spoil
  // the bytes above it.
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

void AppendChunk(std::string& out, std::string_view type, const std::string& data) {
  // The length counts the data alone, while the CRC below covers type and data. IEND therefore has
  // length 0 and still a CRC over its four letters.
  AppendBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(type) + data;
  out += body;
  AppendBigEndian(out,
                  static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                   static_cast<uInt>(body.size()))));
}

// The registers of a snapshot as a PNG palette, expanded as the screen shows them.
std::vector<std::uint8_t> PaletteOf(const Snapshot& snapshot) {
  // Three bytes a register in register order, so register n starts at 3 * n.
  std::vector<std::uint8_t> palette;
  for (const auto& color : snapshot.info.at("palette")) {
    for (const auto& component : color)
      palette.push_back(Expand6To8(component.get<std::uint8_t>()));
  }
  return palette;
}

// The screen of a snapshot as attributes: the graphics screen's own, or for the
// text screen each rendered pixel's colour as the first register that holds it.
std::vector<std::uint8_t> IndicesOf(const Snapshot& snapshot,
                                    const std::vector<std::uint8_t>& palette, int& width,
                                    int& height) {
  // The graphics screen's attributes are register numbers already and need no decoding.
  if (snapshot.Graphics()) {
    width = 640;
    height = 480;
    return snapshot.attributes;
  }
  const DecodedPng rendered = DecodePng(ReadWholeFile(snapshot.png));
  width = rendered.width;
  height = rendered.height;
  std::vector<std::uint8_t> indices;
  indices.reserve(rendered.pixels.size() / 3);
  for (std::size_t i = 0; i < rendered.pixels.size(); i += 3) {
    std::uint8_t index = 0;
    // Where two registers hold the same colour the lower number wins, so the result does not
    // depend on which one drew the pixel. The palette must hold at least 16 registers, 48 bytes.
    while (index < 16 && !std::equal(rendered.pixels.begin() + static_cast<std::ptrdiff_t>(i),
                                     rendered.pixels.begin() + static_cast<std::ptrdiff_t>(i + 3),
                                     palette.begin() + 3 * index)) {
      ++index;
    }
    if (index == 16) throw std::runtime_error("a rendered colour is in no register");
    indices.push_back(index);
  }
  return indices;
}

bool Updating() {
  const char* update = std::getenv("VEXA_UPDATE_GOLDEN");
  // Only the exact value 1 turns rewriting on; unset, empty or 0 leaves the goldens alone.
  return update != nullptr && std::string_view(update) == "1";
}

void WriteFile(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
  // Flushing here brings out a failed open or write while it can still be reported; the stream's
  // destructor would drop the error.
  if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

// Where two PNG screens differ, told briefly.
std::string PngDifference(const std::string& expected, const std::string& actual) {
  // A picture that cannot be decoded, such as a damaged golden, gives its error as the
  // description, so the test still reports a mismatch.
  try {
    const DecodedPng a = DecodePng(expected);
    const DecodedPng b = DecodePng(actual);
    if (a.width != b.width || a.height != b.height) {
      return "the size differs: " + std::to_string(b.width) + " x " + std::to_string(b.height) +
             " instead of " + std::to_string(a.width) + " x " + std::to_string(a.height);
    }
    std::size_t differing = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
      // The count is raised for each difference, but `first` is set only while it was still 0.
      if (a.pixels[i] != b.pixels[i] && differing++ == 0) first = i;
    }
    // With all pixels equal, what is left is the palette or the way the same picture was packed.
    if (differing == 0) return a.palette != b.palette ? "the palette differs" : "the bytes differ";
    // Indexed pictures have one element a pixel: at width 640, element 1290 is (10, 2).
    const auto x = first % static_cast<std::size_t>(a.width);
    const auto y = first / static_cast<std::size_t>(a.width);
    return std::to_string(differing) + " pixels differ, the first at (" + std::to_string(x) + ", " +
           std::to_string(y) + "): " + std::to_string(b.pixels[first]) + " instead of " +
           std::to_string(a.pixels[first]);
  } catch (const std::exception& error) {
    return error.what();
  }
}

}  // namespace

// Reads 4-bit indexed pictures, one element a pixel, and 8-bit ones of three bytes a pixel, three
// elements a pixel. Other 8-bit layouts fail later, when the data do not inflate to the expected
// size.
DecodedPng DecodePng(const std::string& bytes) {
  if (bytes.compare(0, kSignature.size(), kSignature) != 0) throw std::runtime_error("not a PNG");
  DecodedPng png;
  int bitDepth = 0;
  std::string compressed;
  for (std::size_t at = kSignature.size(); at < bytes.size();) {
    const std::uint32_t length = BigEndianAt(bytes, at);
    // A chunk takes 12 bytes besides its data: length, type and CRC, 4 each. The 13 bytes of an
    // IHDR thus move `at` on by 25.
    if (at + 12 + length > bytes.size()) throw std::runtime_error("PNG chunk cut short");
    const std::string type = bytes.substr(at + 4, 4);
    const std::string data = bytes.substr(at + 8, length);
    if (type == "IHDR") {
      png.width = static_cast<int>(BigEndianAt(data, 0));
      png.height = static_cast<int>(BigEndianAt(data, 4));
      bitDepth = static_cast<std::uint8_t>(data.at(8));
      png.indexed = data.at(9) == 3;
      if (data.at(12) != 0) throw std::runtime_error("interlaced PNG");
    } else if (type == "PLTE") {
      png.palette.assign(data.begin(), data.end());
    } else if (type == "IDAT") {
      // The data may be split over several IDAT chunks, which form one zlib stream and must be
      // joined before inflating.
      compressed += data;
    }
    at += 12 + length;
  }
  // Also refuses a file without an IHDR, whose bit depth is still 0.
  if (!(png.indexed ? bitDepth == 4 : bitDepth == 8)) throw std::runtime_error("unexpected PNG");
  const std::size_t width = static_cast<std::size_t>(png.width);
  // Two indexed pixels share a byte, rounded up: 5 pixels take 3 bytes. Each row has one more byte
  // in front for its filter type.
  const std::size_t rowBytes = png.indexed ? (width + 1) / 2 : 3 * width;
  std::string filtered((rowBytes + 1) * static_cast<std::size_t>(png.height), '\0');
  uLongf size = static_cast<uLongf>(filtered.size());
  // Too much data overruns the buffer and is an error from zlib; too little succeeds with a
  // smaller size, which the second condition catches.
  if (uncompress(reinterpret_cast<Bytef*>(filtered.data()), &size,
                 reinterpret_cast<const Bytef*>(compressed.data()),
                 static_cast<uLong>(compressed.size())) != Z_OK ||
      size != filtered.size()) {
    throw std::runtime_error("PNG data do not inflate to the picture's size");
  }
  for (std::size_t row = 0; row < static_cast<std::size_t>(png.height); ++row) {
    const std::size_t start = row * (rowBytes + 1);
    // With filter 0 the bytes are the pixels themselves; the other types would have to be undone
    // first.
    if (filtered[start] != 0) throw std::runtime_error("PNG row with a filter");
    for (std::size_t i = 0; i < rowBytes; ++i) {
      const auto byte = static_cast<std::uint8_t>(filtered[start + 1 + i]);
      if (!png.indexed) {
        png.pixels.push_back(byte);
        continue;
      }
      png.pixels.push_back(byte >> 4);
      // In a row of odd width the low half of the last byte is padding: at width 5 and i = 2, 2 *
      // 2 + 1 is not below 5.
      if (2 * i + 1 < width) png.pixels.push_back(byte & 0x0F);
    }
  }
  return png;
}

// Each index must be below 16, as two are packed into a byte. A list shorter than width * height
// throws from at().
std::string EncodeIndexedPng(int width, int height, const std::vector<std::uint8_t>& indices,
                             const std::vector<std::uint8_t>& palette) {
  const auto columns = static_cast<std::size_t>(width);
  const std::size_t rowBytes = (columns + 1) / 2;
  std::string filtered;
  filtered.reserve((rowBytes + 1) * static_cast<std::size_t>(height));
  for (std::size_t row = 0; row < static_cast<std::size_t>(height); ++row) {
    // Each row begins with filter type 0, the only one DecodePng takes.
    filtered += '\0';
    for (std::size_t x = 0; x < columns; x += 2) {
      const std::uint8_t high = indices.at(row * columns + x);
      const std::uint8_t low = x + 1 < columns ? indices.at(row * columns + x + 1) : 0;
      filtered += static_cast<char>(high << 4 | low);
    }
  }
  // The bound is the worst case for this length, so the output always fits; compress2 then sets
  // `size` to what it used, and the resize below cuts off the rest.
  uLongf size = compressBound(static_cast<uLong>(filtered.size()));
  std::string compressed(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(compressed.data()), &size,
                reinterpret_cast<const Bytef*>(filtered.data()),
                static_cast<uLong>(filtered.size()), Z_BEST_COMPRESSION) != Z_OK) {
    throw std::runtime_error("cannot compress a PNG picture");
  }
  compressed.resize(size);

  std::string header;
  AppendBigEndian(header, static_cast<std::uint32_t>(width));
  AppendBigEndian(header, static_cast<std::uint32_t>(height));
  // The length is given because the literal contains zero bytes, at which a plain conversion would
  // stop.
  header +=
      std::string("\x04\x03\x00\x00\x00", 5);  // 4 bits, indexed, deflate, filter 0, no interlace
  std::string png(kSignature);
  // PNG requires this order: the header first, the palette before the data that use it, and IEND
  // last.
  AppendChunk(png, "IHDR", header);
  AppendChunk(png, "PLTE", std::string(palette.begin(), palette.end()));
  AppendChunk(png, "IDAT", compressed);
  AppendChunk(png, "IEND", "");
  return png;
}

::testing::AssertionResult MatchesGolden(const Snapshot& snapshot, const std::string& name) {
  const fs::path golden = fs::path(VEXA_GOLDEN_DIR) / name;
  // The JSON is taken as the run wrote it, so a change in its layout alone is a mismatch too.
  const std::string json = ReadWholeFile(fs::path(snapshot.png).replace_extension(".json"));
  const std::vector<std::uint8_t> palette = PaletteOf(snapshot);
  int width = 0;
  int height = 0;
  const std::vector<std::uint8_t> indices = IndicesOf(snapshot, palette, width, height);
  const std::string png = EncodeIndexedPng(width, height, indices, palette);

  // concat adds the suffix and keeps a dot in the name, where replace_extension would cut the name
  // there.
  const fs::path goldenJson = fs::path(golden).concat(".json");
  const fs::path goldenPng = fs::path(golden).concat(".png");
  // Comes before the check for existing files, so that an update run can also create a new golden.
  if (Updating()) {
    WriteFile(goldenJson, json);
    WriteFile(goldenPng, png);
    return ::testing::AssertionSuccess() << "rewrote " << goldenPng.string();
  }
  if (!fs::exists(goldenJson) || !fs::exists(goldenPng)) {
    return ::testing::AssertionFailure()
           << "no golden screen " << name << " under tests/golden: run with VEXA_UPDATE_GOLDEN=1";
  }
  const std::string expectedJson = ReadWholeFile(goldenJson);
  const std::string expectedPng = ReadWholeFile(goldenPng);
  if (expectedJson == json && expectedPng == png) return ::testing::AssertionSuccess();

  // Kept beside the test's build for a look; the goldens themselves stay as they are.
  const fs::path actual = fs::current_path() / "golden-actual" / name;
  // Both files are written even when only one differs, so the pair can be looked at together.
  WriteFile(fs::path(actual).concat(".json"), json);
  WriteFile(fs::path(actual).concat(".png"), png);
  auto failure = ::testing::AssertionFailure() << "screen " << name << " is not its golden:";
  if (expectedJson != json)
    failure << " the JSON differs (was " << expectedJson << ", is " << json << ");";
  if (expectedPng != png)
    failure << " the picture differs: " << PngDifference(expectedPng, png) << ";";
  return failure << " what it shows now is in " << actual.string()
                 << ".{json,png}; if the change is meant, run with VEXA_UPDATE_GOLDEN=1";
}

}  // namespace vexa::test
