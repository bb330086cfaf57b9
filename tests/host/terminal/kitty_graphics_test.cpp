// Kitty frames: the whole picture as a 4-bit PNG, exact in every pixel and
// colour, in pieces the protocol takes, under one image and placement.
#include "host/terminal/kitty_graphics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/host/terminal/terminal_model.h"
#include "tests/support/golden.h"

namespace vexa::test {
namespace {

TEST(Base64, TheStandardAlphabetWithPadding) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"foobar", "Zm9vYmFy"},
      {"\xff\xfe", "//4="},
  };
  for (const auto& [bytes, expected] : cases) {
    std::string out;
    AppendBase64(out, bytes);
    EXPECT_EQ(out, expected) << bytes;
  }
}

// A picture with every register in use and a pattern no row repeats exactly.
IndexedPicture Pattern(int width, int height) {
  IndexedPicture picture{.width = width, .height = height};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      picture.pixels.push_back(static_cast<std::uint8_t>((x / 7 + y / 5 + (x * y) % 3) % 16));
    }
  }
  for (std::size_t n = 0; n < 16; ++n) {
    picture.palette[n] = {static_cast<std::uint8_t>(n * 17), static_cast<std::uint8_t>(255 - n),
                          static_cast<std::uint8_t>(n * 5)};
  }
  return picture;
}

TEST(KittyFrames, AFrameIsTheWholePictureExactlyInPiecesOfAtMost4096Bytes) {
  for (const auto& [width, height] : {std::pair{640, 480}, std::pair{613, 460}, std::pair{1, 1}}) {
    const IndexedPicture picture = Pattern(width, height);
    KittyFrameEncoder encoder;
    std::string out;
    encoder.Encode(picture, 3, 5, out);

    TerminalModel terminal(100, 40);
    terminal.Feed(out);
    ASSERT_EQ(terminal.images.size(), 1u);
    const ModelImage& image = terminal.images[0];
    EXPECT_EQ(image.row, 3);
    EXPECT_EQ(image.column, 5);
    // Shown at once, PNG, the frames' image and placement, no answer, cursor kept.
    EXPECT_EQ(image.keys, "a=T,f=100,i=31,p=1,q=2,C=1,m=" +
                              std::string(terminal.kittyCommands.size() > 1 ? "1" : "0"));
    EXPECT_EQ(terminal.cursorRow, 3);
    EXPECT_EQ(terminal.scrolls, 0);

    const DecodedPng png = DecodePng(DecodeBase64(image.data));
    ASSERT_TRUE(png.indexed);
    EXPECT_EQ(png.width, width);
    EXPECT_EQ(png.height, height);
    EXPECT_EQ(png.pixels, picture.pixels);
    ASSERT_EQ(png.palette.size(), 48u);
    for (std::size_t n = 0; n < 16; ++n) {
      EXPECT_EQ((Rgb{png.palette[3 * n], png.palette[3 * n + 1], png.palette[3 * n + 2]}),
                picture.palette[n]);
    }

    // Every piece but the last says more follow; each holds at most 4096 bytes.
    std::size_t pieces = 0;
    for (std::size_t at = out.find("\x1b_G"); at != std::string::npos;
         at = out.find("\x1b_G", at + 1)) {
      const std::size_t end = out.find("\x1b\\", at);
      const std::string piece = out.substr(at + 3, end - at - 3);
      const std::string payload = piece.substr(piece.find(';') + 1);
      EXPECT_LE(payload.size(), 4096u);
      const bool last = out.find("\x1b_G", end) == std::string::npos;
      EXPECT_NE(piece.find(last ? "m=0;" : "m=1;"), std::string::npos) << "piece " << pieces;
      ++pieces;
    }
    EXPECT_EQ(pieces, (image.data.size() + 4095) / 4096);
  }
}

TEST(KittyFrames, TheImageIsDeletedByItsId) {
  TerminalModel terminal(80, 24);
  terminal.Feed(KittyDeleteImage());
  ASSERT_EQ(terminal.kittyCommands.size(), 1u);
  EXPECT_EQ(terminal.kittyCommands[0], "a=d,d=I,i=31,q=2");
}

}  // namespace
}  // namespace vexa::test
