// Mode switches, clearing and the colour registers.
#include <algorithm>

#include "tests/support/machine_fixture.h"

namespace vexa::test {
namespace {

// Reads the stored graphics pixels, whichever screen is showing.
bool AllPixels(int attribute) {
  const auto& pixels = TheMachine().graphics.pixels;
  return std::all_of(pixels.begin(), pixels.end(), [&](std::uint8_t p) { return p == attribute; });
}

// A cell matches only if both its character and its colour byte do, so blanks in another colour
// fail.
bool AllCells(TextCell cell) {
  const auto& cells = TheMachine().text.cells;
  return std::all_of(cells.begin(), cells.end(), [&](const TextCell& c) { return c == cell; });
}

TEST_F(MachineTest, TheMachineStartsOnABlankTextScreenWithDefaultColours) {
  const Machine& machine = TheMachine();
  EXPECT_EQ(machine.mode, ScreenMode::kText);
  EXPECT_TRUE(AllCells(TextCell{' ', 0x07}));
  // Each screen keeps a text colour of its own, 7 for text and 15 for graphics.
  EXPECT_EQ(machine.text.textColor, 7);
  EXPECT_EQ(machine.graphics.textColor, 15);
  EXPECT_EQ(CurrentCursor(), (TextCursor{1, 1}));
  EXPECT_EQ(DefaultColors()[6], (Color{42, 21, 0}));
  EXPECT_EQ(DefaultColors()[9], (Color{21, 21, 63}));
  EXPECT_EQ(DefaultColors()[14], (Color{63, 63, 21}));
}

TEST_F(MachineTest, SetGraphicsModeClearsLoadsDefaultsAndHomesTheCursor) {
  // Written straight into the array, because the text screen is showing and FillBox is refused
  // there.
  TheMachine().graphics.pixels.fill(9);
  SetPalette(4, 63);
  SetGraphicsMode();
  EXPECT_EQ(TheMachine().mode, ScreenMode::kGraphics);
  EXPECT_TRUE(AllPixels(0));
  EXPECT_TRUE(TheMachine().registers == DefaultColors());
  EXPECT_EQ(CurrentCursor(), (TextCursor{1, 1}));
  EXPECT_EQ(CurrentTextColor(), 15);
}

TEST_F(GraphicsTest, SetGraphicsModeWhenGraphicsIsShowingDoesNothing) {
  // Pixels, a register, the text colour and the cursor are all changed first, so a repeated call
  // that reset one of them would be noticed.
  FillBox(10, 10, 100, 100, 3);
  SetPalette(3, 63 * 65536);
  SetTextColor(4);
  LocateCursor(7, 9);
  const Machine before = TheMachine();
  SetGraphicsMode();
  EXPECT_TRUE(TheMachine().graphics.pixels == before.graphics.pixels);
  EXPECT_TRUE(TheMachine().registers == before.registers);
  EXPECT_EQ(TheMachine().graphics.cursor, (TextCursor{7, 9}));
  EXPECT_EQ(TheMachine().graphics.textColor, 4);
}

TEST_F(GraphicsTest, SetTextModeShowsABlankGreyOnBlackScreenInDefaultColours) {
  // Leaves words in colour 12 on the text screen before going to graphics and blacking out
  // register 7. Coming back must bring neither the old words, the old colour nor the changed
  // register.
  SetTextMode();
  SetTextColor(12);
  PrintText("left over", false);
  SetGraphicsMode();
  SetPalette(7, 0);
  SetTextMode();
  EXPECT_EQ(TheMachine().mode, ScreenMode::kText);
  EXPECT_TRUE(AllCells(TextCell{' ', 0x07}));
  EXPECT_EQ(CurrentTextColor(), 7);
  EXPECT_EQ(CurrentCursor(), (TextCursor{1, 1}));
  EXPECT_TRUE(TheMachine().registers == DefaultColors());
}

TEST_F(GraphicsTest, ClearScreenBlanksTheGraphicsScreenAndKeepsTheRegisters) {
  FillBox(0, 0, 639, 479, 11);
  // Sets register 0 to red 20. Clearing sets pixels to attribute 0 but, unlike a mode switch,
  // loads no default colours, so the red must survive.
  SetPalette(0, 20);
  LocateCursor(9, 9);
  ClearScreen();
  EXPECT_TRUE(AllPixels(0));
  EXPECT_EQ(TheMachine().registers[0], (Color{20, 0, 0}));
  EXPECT_EQ(CurrentCursor(), (TextCursor{1, 1}));
}

TEST_F(MachineTest, ClearScreenBlanksTheTextScreenInTheCurrentColour) {
  PrintText("something", false);
  // The blanks take the current colour, 10, on background 0, where a switch to text mode would go
  // back to 7.
  SetTextColor(10);
  LocateCursor(20, 20);
  ClearScreen();
  EXPECT_TRUE(AllCells(TextCell{' ', 10}));
  EXPECT_EQ(CurrentCursor(), (TextCursor{1, 1}));
}

TEST_F(MachineTest, SetPaletteUnpacksRedGreenAndBlue) {
  // Red is in the low byte, green in the next and blue in the third: 1 + 2 * 256 + 3 * 65536 =
  // 197121 unpacks to 1, 2, 3.
  const struct {
    std::int64_t value;
    Color expected;
  } cases[] = {{0, {0, 0, 0}},
               {63, {63, 0, 0}},
               {63 * 256, {0, 63, 0}},
               {60 * 65536, {0, 0, 60}},
               {1 + 2 * 256 + 3 * 65536, {1, 2, 3}},
               {63 + 63 * 256 + 63 * 65536, {63, 63, 63}}};
  for (const auto& c : cases) {
    SetPalette(5, c.value);
    EXPECT_EQ(TheMachine().registers[5], c.expected) << "value " << c.value;
  }
}

TEST_F(GraphicsTest, RestoreDefaultColorsLoadsEveryRegisterAndDrawsNothing) {
  FillBox(0, 0, 99, 99, 1);
  // Every register is made black, so one that was skipped on restoring would stay black and differ
  // from its default.
  for (int n = 0; n < kColorRegisterCount; ++n) SetPalette(n, 0);
  const auto pixels = TheMachine().graphics.pixels;
  RestoreDefaultColors();
  EXPECT_TRUE(TheMachine().registers == DefaultColors());
  EXPECT_TRUE(TheMachine().graphics.pixels == pixels);
}

}  // namespace
}  // namespace vexa::test
