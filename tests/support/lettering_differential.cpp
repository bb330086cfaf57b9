/*
 * Plays a script of screen operations decoded from bytes and records what the machine shows as a
 * list of strings. RunLetteringScript resets the shared machine, then lets values from the
 * ByteSource choose each operation and its arguments; the lettering goes through Letter, which
 * draws in one of two ways depending on `plain`. LetteringDifference plays the same bytes both
 * ways, one run after the other, and compares the lists entry by entry. Both runs must take the
 * same values from the source in the same order, or they would play different scripts.
 */
#include "tests/support/lettering_differential.h"

#include <array>
#include <cstring>
#include <functional>
#include <string_view>

#include "machine/emulated_time.h"
#include "machine/failure.h"
#include "machine/machine.h"
#include "machine/services.h"
#include "tests/support/byte_source.h"

namespace vexa::test {
namespace {

// A 7 x 10 block whose every column differs from the others and from the
// neighbouring glyphs' columns, so that a cell drawn in the wrong order, or a
// shared column taken from the wrong cell, shows.
ImageBlock PatternBlock(int width, int height, int seed) {
  const int strip = (width + 7) / 8;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(4 * strip * height), 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // With seed 1, x 2 and y 3 this is (5 + 6 + 21 + 1) % 16 = 1, so only plane 0 gets a bit:
      // 0x80 >> 2 = 0x20, in byte 12 when a plane's row is one byte wide.
      const int attribute = (seed * 5 + x * 3 + y * 7 + (x * y) % 5) % 16;
      for (int plane = 0; plane < 4; ++plane) {
        if (attribute & (1 << plane)) {
          bytes[static_cast<std::size_t>((y * 4 + plane) * strip + x / 8)] |=
              static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
      }
    }
  }
  ImageBlock block;
  block.words = {static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height)};
  // The bytes are paired low byte first. Their number is a multiple of four, so `i + 1` stays in
  // range; a 7 x 10 block has 40 bytes and ends up as 22 words.
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    block.words.push_back(static_cast<std::uint16_t>(bytes[i] | bytes[i + 1] << 8));
  }
  return block;
}

// The characters a script letters: most have images, lower case shares the
// capitals' images, and some have none. Half the texts take only the first
// kWithImages, as a listing's lines do.
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -.,abcxyz?:\t\xC1";
// The last four characters (?, :, tab and 0xC1) are the ones HasImage turns down, so they must
// stay at the end of kAlphabet.
constexpr std::size_t kWithImages = kAlphabet.size() - 4;

bool HasImage(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
         c == '-' || c == '.' || c == ',';
}

// Three typefaces: uniform 7 x 10 images; one of another size among them (every
// call then takes the plain way); one image that holds nothing (refused when put).
struct Typefaces {
  std::array<ImageBlock, 256> blocks;
  ImageBlock odd;
  ImageBlock empty;
  std::array<CharacterImages, 3> faces{};
};

const Typefaces& TheTypefaces() {
  static const Typefaces typefaces = [] {
    Typefaces t;
    for (int c = 0; c < 256; ++c) t.blocks[static_cast<std::size_t>(c)] = PatternBlock(7, 10, c);
    t.odd = PatternBlock(9, 10, 3);
    for (auto& face : t.faces) {
      for (int code = 0; code < 256; ++code) {
        const auto c = static_cast<unsigned char>(code);
        const unsigned char upper = c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c;
        face[c] = HasImage(c) ? &t.blocks[upper] : nullptr;
      }
    }
    // Only the capitals' entries change here; 'q' and 'z' still point to the uniform images.
    t.faces[1]['Q'] = &t.odd;
    t.faces[2]['Z'] = &t.empty;
    return t;
  }();
  return typefaces;
}

std::size_t Hash(const void* data, std::size_t size, std::size_t hash = 0) {
  return hash * 31 +
         std::hash<std::string_view>{}(std::string_view(static_cast<const char*>(data), size));
}

std::string Observation(const char* where) {
  const Machine& machine = SettledMachine();
  std::size_t hash = Hash(machine.graphics.pixels.data(), machine.graphics.pixels.size());
  hash = Hash(machine.registers.data(), sizeof machine.registers, hash);
  return std::string(where) + " pixels and registers " + std::to_string(hash) + ", clock " +
         std::to_string(machine.clock.units);
}

// The first character goes to left + pitch, not to left: with left 2 and pitch 6 the plain images
// start at 8, 14, 20. A character without an image still takes up its pitch. `face` matters to the
// plain way alone, since PutCharacterImages is not given one; the caller has to keep
// SetCharacterImages in step with it.
void Letter(const CharacterImages& face, std::string_view text, float top, float left, float pitch,
            bool plain) {
  if (!plain) {
    PutCharacterImages(text, top, left, pitch);
    return;
  }
  const float count = static_cast<float>(text.size());
  for (float i = 1; i <= count; i = i + 1) {
    const auto c = static_cast<unsigned char>(text[static_cast<std::size_t>(i) - 1]);
    if (face[c] != nullptr) PutImage(left + pitch * i, top, *face[c], kPutReplace);
  }
}

void FreshMachine() {
  SetSpeed(Speed::kMax);
  SettledMachine() = Machine{};
  SettledMachine().registers = DefaultColors();
  SetGraphicsMode();
  auto& pixels = SettledMachine().graphics.pixels;
  // Filled last, so the pattern replaces whatever the mode switch left on the screen. Neighbours
  // in a row differ by 3 modulo 16, which puts all sixteen attributes behind the lettering.
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = static_cast<std::uint8_t>((i * 3 + i / kScreenWidth * 5) % 16);
  }
}

}  // namespace

LetteringRun RunLetteringScript(const std::uint8_t* bytes, std::size_t size, bool plain) {
  static constexpr float kTops[] = {452, 452, 452, 452, 22, 100, 475, 10.5f};
  static constexpr float kLefts[] = {2, 2, 2, 531, 0.5f, 633, -6, 2};
  static constexpr float kPitches[] = {6, 6, 6, 6, 6, 7, 5, 3};
  const Typefaces& typefaces = TheTypefaces();
  FreshMachine();
  std::size_t face = 0;
  if (!plain) SetCharacterImages(typefaces.faces[face]);
  LetteringRun run;
  ByteSource source(bytes, size);
  while (!source.Empty()) {
    try {
      switch (source.Below(16)) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 5: {
          std::string text(source.Below(112), ' ');
          const auto letters = source.Below(2) == 0 ? kWithImages : kAlphabet.size();
          for (char& c : text) c = kAlphabet[source.Below(static_cast<unsigned>(letters))];
          // One value picks top, left and pitch. For 201: top index 201 % 8 = 1 (452), left index
          // 25 % 8 = 1 (2), and pitch index 3 + 4 = 7 (3), because 201 is divisible by 3. A value
          // not divisible by 3 stays in the first four pitches, which are all 6.
          const unsigned place = source.Next();
          Letter(typefaces.faces[face], text, kTops[place % 8], kLefts[place / 8 % 8],
                 kPitches[place / 64 % 4 + (place % 3 == 0 ? 4 : 0)], plain);
          break;
        }
        case 6:
        case 7:
          run.observations.push_back(Observation("look"));
          break;
        case 8: {
          const int x = static_cast<int>(source.Below(640));
          const int y = 440 + static_cast<int>(source.Below(40));
          FillBox(x, y, x + source.Below(30), y + source.Below(12),
                  static_cast<int>(source.Below(16)));
          break;
        }
        case 9:
          SetPalette(source.Below(2) == 0 ? 6 : 14, source.Below(64) + 256 * source.Below(64));
          break;
        case 10: {
          ImageBlock block = AllocateImage(ImageWordCount(40, 14));
          const int x = static_cast<int>(source.Below(600));
          // Both corners belong to the block, hence 39 and 461 for 40 x 14. Rows 448 to 461 take
          // in the whole height of a 10-row image put at the usual top, 452.
          GetImage(x, 448, x + 39, 461, block);
          run.observations.push_back(
              "GetImage " + std::to_string(Hash(block.words.data(), block.words.size() * 2)));
          break;
        }
        case 11:
          SetSpeed(ChargesTime() ? Speed::kMax : Speed::kAuthentic);
          break;
        case 12:
          face = source.Below(3);
          if (!plain) SetCharacterImages(typefaces.faces[face]);
          break;
        case 13:
          LocateCursor(29, static_cast<int>(source.Below(80)) + 1);
          PrintText("X", false);
          break;
        case 14:
          Pause(1);
          run.observations.push_back(Observation("after a pause"));
          break;
        case 15:
          if (source.Below(2) == 0) {
            SetTextMode();
            run.observations.push_back(Observation("text mode"));
            SetGraphicsMode();
          }
          break;
      }
    } catch (const Refusal& refusal) {
      // A refusal is a result to compare like any other, and the script goes on after it. Letter's
      // arguments are all read before it is called, so a refusal there leaves both runs at the
      // same place in the bytes.
      run.observations.push_back(std::string("refused: ") + refusal.what());
      run.observations.push_back(Observation("after the refusal"));
    }
  }
  run.observations.push_back(Observation("at the end"));
  SetSpeed(Speed::kMax);
  return run;
}

std::string LetteringDifference(const std::uint8_t* bytes, std::size_t size) {
  const LetteringRun fast = RunLetteringScript(bytes, size, false);
  const LetteringRun plain = RunLetteringScript(bytes, size, true);
  // The shared part is compared first, so a differing entry is reported in preference to a
  // differing count, which is often just its consequence.
  const std::size_t common = std::min(fast.observations.size(), plain.observations.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (fast.observations[i] != plain.observations[i]) {
      return "observation " + std::to_string(i + 1) + ": lettered \"" + fast.observations[i] +
             "\", plain \"" + plain.observations[i] + "\"";
    }
  }
  if (fast.observations.size() != plain.observations.size()) {
    return "lettered made " + std::to_string(fast.observations.size()) + " observations, plain " +
           std::to_string(plain.observations.size());
  }
  return {};
}

}  // namespace vexa::test
