// Every refusal of the services: the operation throws Refusal and leaves the
// screens, colours and cursors exactly as they were.
#include <functional>

#include "machine/failure.h"
#include "tests/support/machine_fixture.h"

namespace vexa::test {
namespace {

// One row of the table: `operation` must be refused on a screen in `mode`, and `what` names the
// row in a failure.
struct RefusalCase {
  const char* what;
  ScreenMode mode;
  std::function<void()> operation;
};

// Builds a block whose first two words are the width and height and whose remaining words have
// every bit set. Such pixels are attribute 15, unlike the 9 and 4 that DrawSomething fills with,
// so even a partly drawn block would show up in the comparison.
ImageBlock BlockOfSize(int width, int height) {
  ImageBlock block = AllocateImage(ImageWordCount(width, height));
  block.words[0] = static_cast<std::uint16_t>(width);
  block.words[1] = static_cast<std::uint16_t>(height);
  for (std::size_t i = 2; i < block.words.size(); ++i) block.words[i] = 0xFFFF;
  return block;
}

// Something on every part of the state a refused operation must not touch.
void DrawSomething(ScreenMode mode) {
  // FillBox is itself refused in text mode, so only the graphics cases get pixels: 9 everywhere,
  // then 4 in the bottom right corner.
  if (mode == ScreenMode::kGraphics) {
    SetGraphicsMode();
    FillBox(0, 0, 639, 479, 9);
    FillBox(600, 440, 639, 479, 4);
  }
  // Red 1, green 2, blue 3: a register value that a stray reload of the default colours would
  // overwrite.
  SetPalette(2, 1 + 2 * 256 + 3 * 65536);
  SetTextColor(12);
  PrintText("before", false);
  // Placed after the printing, which moves the cursor itself.
  LocateCursor(5, 7);
}

// Compares both screens whichever one is showing, so a change to the hidden one is caught too. The
// large arrays are compared inside EXPECT_TRUE, which keeps a failure to a short message instead
// of a dump of their contents.
void ExpectSameState(const Machine& before, const Machine& after) {
  EXPECT_EQ(after.mode, before.mode);
  EXPECT_TRUE(after.graphics.pixels == before.graphics.pixels) << "pixels changed";
  EXPECT_EQ(after.graphics.cursor, before.graphics.cursor);
  EXPECT_EQ(after.graphics.textColor, before.graphics.textColor);
  EXPECT_TRUE(after.text.cells == before.text.cells) << "text cells changed";
  EXPECT_EQ(after.text.cursor, before.text.cursor);
  EXPECT_EQ(after.text.textColor, before.text.textColor);
  EXPECT_TRUE(after.registers == before.registers) << "colour registers changed";
}

TEST_F(MachineTest, RefusedOperationsThrowAndChangeNothing) {
  const ImageBlock empty;
  // Has a width but no height, so the size of its data cannot be worked out.
  const ImageBlock oneWord{{7}};
  const ImageBlock small = BlockOfSize(7, 10);
  ImageBlock shortBlock = BlockOfSize(7, 10);
  // The header still says 7 x 10, but the data is now one word less than that size takes.
  shortBlock.words.pop_back();
  // GetImage includes both corners, so 0,0 to 99,9 is 100 x 10 pixels, and this block is one word
  // too small for it.
  ImageBlock target = AllocateImage(ImageWordCount(100, 10) - 1);
  constexpr auto kGraphics = ScreenMode::kGraphics;
  constexpr auto kText = ScreenMode::kText;

  // Most values sit just past a limit: attributes run from 0 to 15 and colour parts from 0 to 63,
  // packed as red + 256 * green + 65536 * blue. 2^32 + 1 would pass as 1 if it were cut to 32
  // bits. On a 640 x 480 screen a block 7 wide at x 634 would end at 640, and one 10 high at y 471
  // would end at 480, each one pixel outside. The lambdas that use the blocks hold references to
  // the locals above.
  const RefusalCase cases[] = {
      {"SetPalette attribute 16", kGraphics, [] { SetPalette(16, 0); }},
      {"SetPalette attribute -1", kText, [] { SetPalette(-1, 0); }},
      {"SetPalette negative value", kGraphics, [] { SetPalette(1, -1); }},
      {"SetPalette red 64", kGraphics, [] { SetPalette(1, 64); }},
      {"SetPalette green 64", kGraphics, [] { SetPalette(1, 64 * 256); }},
      {"SetPalette blue 64", kGraphics, [] { SetPalette(1, 64 * 65536); }},
      {"SetPalette value 2^24", kGraphics, [] { SetPalette(1, std::int64_t{1} << 24); }},
      {"SetPalette value 2^32 + 1", kGraphics, [] { SetPalette(1, (std::int64_t{1} << 32) + 1); }},
      {"LocateCursor row 31 graphics", kGraphics, [] { LocateCursor(31, 1); }},
      {"LocateCursor row 26 text", kText, [] { LocateCursor(26, 1); }},
      {"LocateCursor row 0", kText, [] { LocateCursor(0, 1); }},
      {"LocateCursor column 0", kGraphics, [] { LocateCursor(1, 0); }},
      {"LocateCursor column 81", kText, [] { LocateCursor(1, 81); }},
      {"SetTextColor 16", kText, [] { SetTextColor(16); }},
      {"SetTextColor -1", kGraphics, [] { SetTextColor(-1); }},
      {"DrawLine in text mode", kText, [] { DrawLine(0, 0, 10, 10, 1); }},
      {"DrawLine attribute 16", kGraphics, [] { DrawLine(0, 0, 10, 10, 16); }},
      {"DrawBox in text mode", kText, [] { DrawBox(0, 0, 10, 10, 1); }},
      {"DrawBox attribute -1", kGraphics, [] { DrawBox(0, 0, 10, 10, -1); }},
      {"FillBox in text mode", kText, [] { FillBox(0, 0, 10, 10, 1); }},
      {"FillBox attribute 16", kGraphics, [] { FillBox(0, 0, 10, 10, 16); }},
      {"DrawCircle in text mode", kText, [] { DrawCircle(100, 100, 30, 1); }},
      {"DrawCircle attribute 16", kGraphics, [] { DrawCircle(100, 100, 30, 16); }},
      {"DrawCircle negative radius", kGraphics, [] { DrawCircle(100, 100, -2, 1); }},
      {"PutImage in text mode", kText, [&] { PutImage(0, 0, small, kPutReplace); }},
      {"PutImage empty block", kGraphics, [&] { PutImage(0, 0, empty, kPutReplace); }},
      {"PutImage block without height", kGraphics, [&] { PutImage(0, 0, oneWord, kPutReplace); }},
      {"PutImage block one word short", kGraphics,
       [&] { PutImage(0, 0, shortBlock, kPutReplace); }},
      {"PutImage mode 5", kGraphics, [&] { PutImage(0, 0, small, 5); }},
      {"PutImage mode -1", kGraphics, [&] { PutImage(0, 0, small, -1); }},
      {"PutImage 7 wide at x 634", kGraphics, [&] { PutImage(634, 0, small, kPutReplace); }},
      {"PutImage 10 high at y 471", kGraphics, [&] { PutImage(0, 471, small, kPutReplace); }},
      {"PutImage at x -1", kGraphics, [&] { PutImage(-1, 0, small, kPutReplace); }},
      {"PutImage at y -1", kGraphics, [&] { PutImage(0, -1, small, kPutReplace); }},
      {"PutImage at x 633.5 (rounds to 634)", kGraphics,
       [&] { PutImage(633.5, 0, small, kPutReplace); }},
      {"GetImage in text mode", kText, [&] { GetImage(0, 0, 99, 9, target); }},
      {"GetImage block one word too small", kGraphics, [&] { GetImage(0, 0, 99, 9, target); }},
      {"GetImage off the right edge", kGraphics, [&] { GetImage(600, 0, 640, 0, target); }},
      {"GetImage off the top edge", kGraphics, [&] { GetImage(0, -1, 9, 0, target); }},
      {"GetImage off the bottom edge", kGraphics, [&] { GetImage(0, 475, 9, 480, target); }},
      {"AllocateImage negative", kGraphics, [] { AllocateImage(-1); }},
  };

  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts afresh, so no row depends on what an earlier one left behind.
    ResetRunState();
    DrawSomething(c.mode);
    // A full copy, taken after the drawing, so that it stays as it was while the operation runs on
    // the live machine.
    const Machine before = TheMachine();
    EXPECT_THROW(c.operation(), Refusal);
    ExpectSameState(before, TheMachine());
  }
}

TEST_F(MachineTest, RefusalsSayWhatWasRefused) {
  try {
    SetPalette(16, 0);
    // FAIL leaves the test at once, so the second refusal is tried only if the first one came.
    FAIL() << "not refused";
  } catch (const Refusal& refusal) {
    // Only the operation's name and the refused value are looked for, which leaves the rest of the
    // wording free to change.
    EXPECT_NE(std::string(refusal.what()).find("SetPalette"), std::string::npos);
    EXPECT_NE(std::string(refusal.what()).find("16"), std::string::npos);
  }
  try {
    AllocateImage(-1);
    FAIL() << "not refused";
  } catch (const Refusal& refusal) {
    // Here the whole message is fixed, unlike the one above.
    EXPECT_STREQ(refusal.what(), "Out of memory");
  }
}

}  // namespace
}  // namespace vexa::test
