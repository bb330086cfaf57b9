// Code page 437 against Unicode, and the embedded 8 x 16 font.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "machine/cp437.h"

namespace vexa {

// Declared outside the unnamed namespace below: inside it the name would have internal linkage and
// would not refer to the program's definition.
extern const std::span<const std::uint8_t> kConsoleFontFile;

namespace {

TEST(Cp437Test, KnownCharactersMapToTheirUnicodeEquivalents) {
  const struct {
    std::uint8_t character;
    char32_t codePoint;
  } cases[] = {{0x00, U' '},      {0x01, U'\u263A'}, {0x1F, U'\u25BC'}, {'A', U'A'},
               {'~', U'~'},       {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0xB3, U'\u2502'},
               {0xC0, U'\u2514'}, {0xC1, U'\u2534'}, {0xC4, U'\u2500'}, {0xD9, U'\u2518'},
               {0xDB, U'\u2588'}, {0xE1, U'\u00DF'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'}};
  for (const auto& c : cases) {
    EXPECT_EQ(UnicodeFromCp437(c.character), c.codePoint) << "character " << int{c.character};
  }
}

// The console font carries its own table of the Unicode characters each glyph
// shows; every character but 0 must map to one of its glyph's.
TEST(Cp437Test, AgreesWithTheFontsOwnUnicodeTable) {
  const auto file = kConsoleFontFile;
  ASSERT_TRUE(file[2] & 0x02) << "the font has a Unicode table";
  // Starts with one empty list, for glyph 0; each 0xFFFF ends a glyph's list and opens the next,
  // so 256 terminators leave 257 lists and stop the loop.
  std::vector<std::vector<char32_t>> glyphCodePoints(1);
  // The table follows the 4-byte header and 256 glyphs of 16 bytes, so it begins at offset 4100;
  // testing i + 1 keeps a cut-off last entry from being read.
  for (std::size_t i = 4 + 4096; i + 1 < file.size() && glyphCodePoints.size() <= 256; i += 2) {
    // Entries are two bytes, low byte first: 0x02 0x25 gives 0x2502.
    const int value = file[i] | file[i + 1] << 8;
    if (value == 0xFFFF) {
      glyphCodePoints.emplace_back();
    } else {
      glyphCodePoints.back().push_back(static_cast<char32_t>(value));
    }
  }
  // Stops the test here on a short table, as the loop below indexes up to list 255.
  ASSERT_GE(glyphCodePoints.size(), 256u);
  for (int character = 1; character < 256; ++character) {
    const auto& listed = glyphCodePoints[character];
    EXPECT_NE(std::find(listed.begin(), listed.end(),
                        UnicodeFromCp437(static_cast<std::uint8_t>(character))),
              listed.end())
        << "character " << character;
  }
}

TEST(Cp437Test, UnicodeLeadsBackToTheSameCharacter) {
  // Character 0 is left out since it maps to the blank, as 0x20 does, and the way back can give
  // only one of them.
  for (int character = 1; character < 256; ++character) {
    const auto back = Cp437FromUnicode(UnicodeFromCp437(static_cast<std::uint8_t>(character)));
    ASSERT_TRUE(back.has_value()) << character;
    EXPECT_EQ(*back, character);
  }
  EXPECT_EQ(Cp437FromUnicode(U' '), 0x20) << "the blank is 0x20, not 0";
  EXPECT_FALSE(Cp437FromUnicode(U'\u4E00').has_value());
  EXPECT_FALSE(Cp437FromUnicode(U'\u20AC').has_value());
}

TEST(Cp437Test, AppendUtf8EncodesOneToFourBytes) {
  const struct {
    char32_t codePoint;
    const char* utf8;
  } cases[] = {{U'A', "A"},
               {U'\u00E9', "\xC3\xA9"},
               {U'\u2502', "\xE2\x94\x82"},
               {U'\U0001F600', "\xF0\x9F\x98\x80"}};
  for (const auto& c : cases) {
    std::string out = "x";
    AppendUtf8(out, c.codePoint);
    EXPECT_EQ(out, std::string("x") + c.utf8);
  }
}

TEST(ConsoleFontTest, HoldsTheVgaShapes) {
  const auto font = VgaFont8x16();
  // A glyph is 16 bytes, one for each row of 8 pixels, so 0xDB begins at byte 219 * 16 = 3504.
  const auto glyph = [&](int c) { return font.subspan(static_cast<std::size_t>(c) * 16, 16); };
  EXPECT_TRUE(
      std::all_of(glyph(0xDB).begin(), glyph(0xDB).end(), [](auto b) { return b == 0xFF; }));
  EXPECT_TRUE(std::all_of(glyph(' ').begin(), glyph(' ').end(), [](auto b) { return b == 0; }));
  EXPECT_TRUE(
      std::any_of(glyph(0xC4).begin(), glyph(0xC4).end(), [](auto b) { return b == 0xFF; }));
  EXPECT_FALSE(std::all_of(glyph('A').begin(), glyph('A').end(), [](auto b) { return b == 0; }));
  // Comparing addresses, not contents, shows that the font is a view into the file and not a copy.
  EXPECT_EQ(font.data(), kConsoleFontFile.data() + 4) << "the glyphs follow the 4-byte header";
}

}  // namespace
}  // namespace vexa
