/*
 * Builds the escape sequences that draw, place and remove images, appending them to a string that
 * the caller sends. A frame passes from palette and pixels to an indexed PNG, then to base64, then
 * out in numbered-key sequences of limited length. The cursor box skips the PNG step and goes as
 * raw RGB under a second image id, so that showing or hiding it leaves the frame's image
 * untouched.
 */
#include "host/terminal/kitty_graphics.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "host/terminal/terminal_output.h"

namespace vexa {
namespace {

// The protocol's limit on one piece of payload.
constexpr std::size_t kPieceBytes = 4096;

// Flattens the colours to red, green, blue triples, so entry 5 takes bytes 15 to 17. The 48 bytes
// have room for 16 entries, and a larger palette would write past them.
std::array<std::uint8_t, 48> PngPalette(const Palette& palette) {
  std::array<std::uint8_t, 48> entries{};
  for (std::size_t n = 0; n < palette.size(); ++n) {
    entries[3 * n] = palette[n].red;
    entries[3 * n + 1] = palette[n].green;
    entries[3 * n + 2] = palette[n].blue;
  }
  return entries;
}

}  // namespace

void AppendBase64(std::string& out, std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::size_t at = 0;
  const auto byte = [&](std::size_t i) {
    // The inner cast matters where char is signed: a byte of 0x80 or more would otherwise widen
    // with its high bits set and spoil the group.
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i]));
  };
  for (; at + 3 <= bytes.size(); at += 3) {
    // Three bytes make 24 bits, read off as four digits of six bits: "Man" becomes "TWFu".
    const std::uint32_t group = byte(at) << 16 | byte(at + 1) << 8 | byte(at + 2);
    out += kDigits[group >> 18];
    out += kDigits[(group >> 12) & 63];
    out += kDigits[(group >> 6) & 63];
    out += kDigits[group & 63];
  }
  // One byte left over gives two digits and two pads ("M" becomes "TQ=="), two bytes give three
  // digits and one pad. With nothing left over, neither branch runs.
  if (at + 1 == bytes.size()) {
    const std::uint32_t group = byte(at) << 16;
    out += kDigits[group >> 18];
    out += kDigits[(group >> 12) & 63];
    out += "==";
  } else if (at + 2 == bytes.size()) {
    const std::uint32_t group = byte(at) << 16 | byte(at + 1) << 8;
    out += kDigits[group >> 18];
    out += kDigits[(group >> 12) & 63];
    out += kDigits[(group >> 6) & 63];
    out += '=';
  }
}

void KittyFrameEncoder::Encode(const IndexedPicture& picture, int row, int column,
                               std::string& out) {
  const std::vector<std::uint8_t>& png = png_.EncodeIndexed(
      picture.width, picture.height, picture.pixels, PngPalette(picture.palette));
  std::string payload;
  // This is the exact encoded length, four characters for each started group of three: 100 bytes
  // take 136.
  payload.reserve((png.size() + 2) / 3 * 4);
  AppendBase64(payload, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));

  AppendMoveTo(out, row, column);
  // a=T: transmit and show; f=100: PNG; the same image and placement ids replace
  // the last frame; q=2: no answers; C=1: the cursor stays where it is.
  for (std::size_t at = 0; at < payload.size() || at == 0; at += kPieceBytes) {
    // A payload of 10000 characters goes as 4096, 4096 and 1808, marked m=1, m=1 and m=0. As 4096
    // is a multiple of four, no base64 group is split between pieces.
    const std::size_t piece = std::min(kPieceBytes, payload.size() - at);
    const bool more = at + piece < payload.size();
    out += "\x1b_G";
    if (at == 0) {
      out += "a=T,f=100,i=";
      AppendNumber(out, kKittyImageId);
      out += ",p=1,q=2,C=1,";
    }
    out += more ? "m=1;" : "m=0;";
    out.append(payload, at, piece);
    out += "\x1b\\";
  }
}

void AppendKittyCursor(const KittyCursor& cursor, bool transmit, std::string& out) {
  AppendMoveTo(out, cursor.row, cursor.column);
  // z=1: above the frame's image (z=0); X, Y: the offset into the cell.
  out += transmit ? "\x1b_Ga=T,f=24,s=" : "\x1b_Ga=p";
  if (transmit) {
    AppendNumber(out, cursor.width);
    out += ",v=";
    AppendNumber(out, cursor.height);
  }
  out += ",i=";
  AppendNumber(out, kKittyCursorImageId);
  out += ",p=1,X=";
  AppendNumber(out, cursor.x);
  out += ",Y=";
  AppendNumber(out, cursor.y);
  out += ",z=1,q=2,C=1";
  if (transmit) {
    // Raw RGB: a box of a few pixels is shorter so than as a PNG.
    std::string pixels;
    // The box goes in a single sequence, without the splitting that frames get, so it must stay
    // within 1024 pixels: 3072 bytes, or 4096 in base64.
    for (int n = 0; n < cursor.width * cursor.height; ++n) {
      pixels += static_cast<char>(cursor.color.red);
      pixels += static_cast<char>(cursor.color.green);
      pixels += static_cast<char>(cursor.color.blue);
    }
    out += ';';
    AppendBase64(out, pixels);
  }
  out += "\x1b\\";
}

std::string KittyHideCursor() {
  // The lower-case d=i removes the placement but keeps the data, which a later a=p needs.
  std::string out = "\x1b_Ga=d,d=i,i=";
  AppendNumber(out, kKittyCursorImageId);
  out += ",q=2\x1b\\";
  return out;
}

std::string KittyDeleteImage(int imageId) {
  std::string out = "\x1b_Ga=d,d=I,i=";
  AppendNumber(out, imageId);
  out += ",q=2\x1b\\";
  return out;
}

}  // namespace vexa
