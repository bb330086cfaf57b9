// Snapshot files and the PNG writer, read back the way a test or a person would.
#include "host/snapshot.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "host/png_writer.h"
#include "machine/emulated_time.h"
#include "machine/failure.h"
#include "machine/services.h"
#include "tests/support/test_hosts.h"
#include "tests/support/scenario.h"

namespace vexa::test {
namespace {

namespace fs = std::filesystem;

// Sets up machine state by hand, writes snapshots and pictures from it, and reads the files back
// independently of the code that wrote them. A snapshot is a group of files sharing a four-digit
// number: JSON for the state, a PNG for the picture and, for a graphics screen, an .attr file with
// the raw pixels. Comparing the JSON's whole key set catches a field too many as well as one
// missing. The PNG is taken apart chunk by chunk and unpacked with zlib, and the fixture gives
// each test a temporary folder to write to.
std::set<std::string> Keys(const nlohmann::json& json) {
  std::set<std::string> keys;
  for (const auto& [key, value] : json.items()) keys.insert(key);
  return keys;
}

// The first byte is the highest: 00 00 02 80 gives 2 * 256 + 128 = 640. The cast matters where
// char is signed, as 0x80 would otherwise be widened to a negative number and set all the higher
// bits.
std::uint32_t BigEndian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

// Decodes a PNG of this writer's shape (IHDR, IDAT, IEND, RGB, filter 0),
// checking every chunk's CRC on the way.
RgbImage DecodePng(const fs::path& file) {
  const std::string png = ReadWholeFile(file);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1A\n", 8));
  RgbImage image;
  std::string idat;
  // Starts after the 8-byte signature. A chunk has 12 bytes around its data: length, type and CRC
  // at 4 each, so fewer than 12 left cannot hold another.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length = BigEndian(png, at);
    const std::string type = png.substr(at + 4, 4);
    const std::string data = png.substr(at + 8, length);
    // The CRC covers the type and the data but not the length field, hence the start at 4 and the
    // 4 extra bytes.
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + at + 4), length + 4);
    EXPECT_EQ(BigEndian(png, at + 8 + length), crc) << type;
    if (type == "IHDR") {
      image.width = static_cast<int>(BigEndian(data, 0));
      image.height = static_cast<int>(BigEndian(data, 4));
      // Eight bits per channel, colour type RGB, then compression, filter and interlace methods 0.
      // The explicit length keeps the zero bytes, at which a plain C string would end.
      EXPECT_EQ(data.substr(8), std::string("\x08\x02\x00\x00\x00", 5));
    } else if (type == "IDAT") {
      // The compressed stream may be split over several IDAT chunks and can only be unpacked once
      // they are joined.
      idat += data;
    }
    at += 12 + length;
  }
  const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 3;
  // Each row is preceded by one filter byte, so a 3-pixel row takes 10 bytes instead of 9.
  std::vector<std::uint8_t> rows((rowBytes + 1) * image.height);
  // Goes in as the room available and comes back as the number of bytes unpacked; the comparison
  // below then catches a stream that is too short.
  uLongf size = rows.size();
  EXPECT_EQ(
      uncompress(rows.data(), &size, reinterpret_cast<const Bytef*>(idat.data()), idat.size()),
      Z_OK);
  EXPECT_EQ(size, rows.size());
  for (int y = 0; y < image.height; ++y) {
    EXPECT_EQ(rows[y * (rowBytes + 1)], 0) << "filter of row " << y;
    // Skips the filter byte: with 9 bytes of pixels per row, the pixels of row 1 start at 11.
    const auto row = rows.begin() + static_cast<std::ptrdiff_t>(y * (rowBytes + 1) + 1);
    image.pixels.insert(image.pixels.end(), row, row + static_cast<std::ptrdiff_t>(rowBytes));
  }
  return image;
}

class SnapshotTest : public MachineTest {
 protected:
  void SetUp() override {
    // The base class sets up the machine that the tests change through TheMachine.
    MachineTest::SetUp();
    folder_ = MakeTemporaryFolder("vexa-snapshot-test");
  }
  // The stem is the snapshot's number as four digits, such as 0001.
  nlohmann::json Json(const char* stem) const {
    return nlohmann::json::parse(ReadWholeFile(folder_ / (std::string(stem) + ".json")));
  }
  fs::path folder_;
};

TEST_F(SnapshotTest, GraphicsScreenHasAttributesAndNoText) {
  Machine& machine = TheMachine();
  machine.mode = ScreenMode::kGraphics;
  machine.graphics.pixels[0] = 9;
  machine.graphics.pixels[kScreenWidth * kScreenHeight - 1] = 15;
  machine.graphics.cursor = {7, 3};
  machine.graphics.textColor = 12;
  machine.registers[1] = {1, 2, 3};
  // Half a tick past 55: the snapshot must give whole ticks, rounded down.
  machine.clock.units = 55 * kUnitsPerTick + kUnitsPerTick / 2;
  WriteSnapshot(folder_, 1, "pause", 3, std::nullopt);

  const nlohmann::json json = Json("0001");
  // No exit_status, since the call passes none, and no text rows on a graphics screen.
  EXPECT_EQ(Keys(json), (std::set<std::string>{"event", "seconds", "mode", "palette", "cursor",
                                               "text_color", "ticks", "text_layer"}));
  EXPECT_EQ(json["text_layer"], nlohmann::json::parse(R"({"cells": [], "lines": []})"));
  EXPECT_EQ(json["event"], "pause");
  EXPECT_EQ(json["seconds"], 3);
  EXPECT_EQ(json["mode"], "graphics");
  EXPECT_EQ(json["cursor"], nlohmann::json({7, 3}));
  EXPECT_EQ(json["text_color"], 12);
  EXPECT_EQ(json["ticks"], 55);
  ASSERT_EQ(json["palette"].size(), 16u);
  EXPECT_EQ(json["palette"][1], nlohmann::json({1, 2, 3}));
  // Not set by this test, so it shows the palette the machine starts with next to the one changed
  // register above.
  EXPECT_EQ(json["palette"][14], nlohmann::json({63, 63, 21}));

  const std::string attr = ReadWholeFile(folder_ / "0001.attr");
  ASSERT_EQ(attr.size(), 307200u);
  // The first and last bytes are the first and last pixels, so the file holds the pixels in order
  // without a header.
  EXPECT_EQ(attr.front(), 9);
  EXPECT_EQ(attr.back(), 15);
  EXPECT_EQ(attr[1], 0);

  const RgbImage picture = DecodePng(folder_ / "0001.png");
  EXPECT_EQ(picture.width, 640);
  EXPECT_EQ(picture.height, 480);
  // Pixel (0, 0) shows attribute 9 through register 9: (21, 21, 63).
  EXPECT_EQ(picture.pixels[0], Expand6To8(21));
  // The third byte is blue. Registers hold 0 to 63 per channel and are widened to 8 bits for the
  // picture.
  EXPECT_EQ(picture.pixels[2], Expand6To8(63));
}

// The graphics screen's text layer: the lettering's cells as runs on their grid
// (a character without an image among them, as the program gave it), text at the
// cursor in its 8 x 16 cells, and the lines they make, all in Unicode.
TEST_F(SnapshotTest, GraphicsScreenHasItsTextLayer) {
  ImageBlock glyph = AllocateImage(ImageWordCount(7, 10));
  glyph.words[0] = 7;
  glyph.words[1] = 10;
  // The first 2 words are the width and height; a row of this image takes 2 words, so row 4 starts
  // 8 words further on.
  glyph.words[2 + 2 * 4] = 0x1000;  // row 4, plane 0: one ink pixel in column 3
  CharacterImages images{};
  // One image serves all four characters, and the question mark gets none. The loop variable is
  // unsigned because 0x8E would be a negative index in a signed char.
  for (const unsigned char c : std::string("AB\"\x8E")) images[c] = &glyph;
  SetCharacterImages(images);
  SetGraphicsMode();
  SetSpeed(Speed::kMax);
  PutCharacterImages("AB?\"\x8E", 100, 20, 6);
  PutCharacterImages("BA", 100, 20, 6);  // over the first two cells: held back, then seen
  // Row and column count from 1 in cells of 8 x 16, which puts the text at x = 2 * 8 = 16 and y =
  // 1 * 16 = 16.
  LocateCursor(2, 3);
  PrintText("Hi", false);
  WriteSnapshot(folder_, 1, "pause", 1, std::nullopt);

  const nlohmann::json layer = Json("0001")["text_layer"];
  // The text at the cursor is listed first although it was printed last, as it stands higher on
  // the screen. The lettering begins at 26, one pitch of 6 to the right of the 20 it was given,
  // and its first two cells hold the later BA.
  EXPECT_EQ(layer, nlohmann::json::parse(R"({"cells": [
      {"x": 16, "y": 16, "pitch": 8, "width": 8, "height": 16, "text": "Hi"},
      {"x": 26, "y": 100, "pitch": 6, "width": 7, "height": 10, "text": "BA?\"\u00c4"}],
    "lines": [
      {"x": 16, "y": 16, "text": "Hi"},
      {"x": 26, "y": 100, "text": "BA?\"\u00c4"}]})"));
  // The table points to the local image, so an empty one replaces it before that image goes out of
  // scope.
  SetCharacterImages(CharacterImages{});
}

TEST_F(SnapshotTest, TextScreenHasItsRowsInUnicodeAndNoAttributes) {
  Machine& machine = TheMachine();
  machine.text.cells[0].character = 'H';
  machine.text.cells[1].character = 0xC4;  // box drawing, single horizontal
  machine.text.cells[2].character = '"';
  machine.text.cells[3].character = '\\';
  machine.text.cells[kTextRows * kTextColumns - 1].character = 0xDB;
  // The cursor counts from 1, so this is the last cell, the same one that holds 0xDB at index 25 *
  // 80 - 1.
  machine.text.cursor = {25, 80};
  WriteSnapshot(folder_, 12, "exit", std::nullopt, 0);

  const nlohmann::json json = Json("0012");
  EXPECT_EQ(Keys(json), (std::set<std::string>{"event", "mode", "palette", "cursor", "text_color",
                                               "ticks", "text", "exit_status"}));
  EXPECT_EQ(json["mode"], "text");
  EXPECT_EQ(json["exit_status"], 0);
  EXPECT_EQ(json["cursor"], nlohmann::json({25, 80}));
  EXPECT_EQ(json["text_color"], 7);
  ASSERT_EQ(json["text"].size(), 25u);
  const std::string first = json["text"][0];
  // The quote and the backslash must be escaped in the file for the JSON to parse and give them
  // back unchanged.
  EXPECT_EQ(first, "H\u2500\"\\" + std::string(76, ' '));
  const std::string last = json["text"][24];
  EXPECT_EQ(last, std::string(79, ' ') + "\u2588");
  EXPECT_FALSE(fs::exists(folder_ / "0012.attr"));
  // 80 columns of 9 pixels each; the text picture is wider than the 640 of a graphics screen.
  EXPECT_EQ(DecodePng(folder_ / "0012.png").width, 720);
}

TEST_F(SnapshotTest, HeadlessHostNumbersItsSnapshotsInEventOrder) {
  HeadlessSettings settings;
  settings.snapshotFolder = folder_.string();
  auto host = MakeHeadlessHost(std::move(settings));
  host->BeginWait(WaitKind::kPause, 2);
  host->BeginWait(WaitKind::kReadLine, 0);
  host->BeginWait(WaitKind::kWaitKeyTrap, 0);
  host->Finish(EndKind::kExhausted, 2);
  EXPECT_EQ(Json("0001")["event"], "pause");
  EXPECT_EQ(Json("0001")["seconds"], 2);
  EXPECT_EQ(Json("0002")["event"], "readline");
  // The 0 passed for a wait without a duration is left out of the file, not written as a number.
  EXPECT_FALSE(Json("0002").contains("seconds"));
  EXPECT_EQ(Json("0003")["event"], "waitkeytrap");
  EXPECT_EQ(Json("0004")["event"], "exhausted");
  EXPECT_EQ(Json("0004")["exit_status"], 2);
  // Three waits and the end take four numbers: the end is counted in the same series and leaves
  // one snapshot.
  EXPECT_FALSE(fs::exists(folder_ / "0005.json"));
}

TEST_F(SnapshotTest, PngHoldsThePixelsItWasGiven) {
  RgbImage image{3, 2, {}};
  // 3 x 2 pixels of 3 bytes make 18 values, from 0 to 17 * 14 = 238. They all differ, so swapped
  // channels, pixels or rows would show.
  for (int i = 0; i < 18; ++i) image.pixels.push_back(static_cast<std::uint8_t>(i * 14));
  WritePng(folder_ / "small.png", image);
  const RgbImage back = DecodePng(folder_ / "small.png");
  EXPECT_EQ(back.width, 3);
  EXPECT_EQ(back.height, 2);
  EXPECT_EQ(back.pixels, image.pixels);
}

TEST_F(SnapshotTest, UnwritableFilesAreRefused) {
  // A missing folder is not created on the way; both writers report it as a Refusal.
  EXPECT_THROW(WritePng(folder_ / "missing" / "x.png", RgbImage{1, 1, {0, 0, 0}}), Refusal);
  EXPECT_THROW(WriteSnapshot(folder_ / "missing", 1, "pause", 1, std::nullopt), Refusal);
}

}  // namespace
}  // namespace vexa::test
