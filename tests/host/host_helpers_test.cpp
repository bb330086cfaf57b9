// What every host may use: the line cursor's box, the text screen as Unicode
// with its colours, and the PC keys by the names other keyboards give them.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "host/line_cursor.h"
#include "host/pc_keys.h"
#include "host/text_screen.h"
#include "machine/services.h"
#include "tests/support/machine_fixture.h"

namespace vexa::test {
namespace {

using HostHelpersTest = MachineTest;

TEST_F(HostHelpersTest, TheLineCursorUnderlinesTheCursorsCellInTheTextColour) {
  EXPECT_FALSE(LineCursorBox(TheMachine()).has_value());  // no line is read

  TheMachine().readingLine = true;
  LocateCursor(25, 80);
  SetTextColor(14);
  EXPECT_EQ(LineCursorBox(TheMachine()), (CursorBox{.left = 79 * 9,
                                                    .top = 24 * 16 + 14,
                                                    .width = 9,
                                                    .height = 2,
                                                    .red = 255,
                                                    .green = 255,
                                                    .blue = 85}));

  // The graphics screen has its own cursor and colour, in 8-pixel cells.
  SetGraphicsMode();
  LocateCursor(30, 1);
  SetTextColor(4);
  SetPalette(4, 63 + 256 * 21);  // a register the program loaded
  EXPECT_EQ(LineCursorBox(TheMachine()), (CursorBox{.left = 0,
                                                    .top = 29 * 16 + 14,
                                                    .width = 8,
                                                    .height = 2,
                                                    .red = 255,
                                                    .green = 85,
                                                    .blue = 0}));
}

TEST_F(HostHelpersTest, TheTextScreenIsUnicodeInTheColoursOfItsRegisters) {
  LocateCursor(1, 1);
  SetTextColor(14);
  PrintText("\xB3\x01z", false);
  SetPalette(1, 42 * 256);  // the background register of attribute 0x1E, reloaded
  TheMachine().text.cells[CellIndex(0, 1)].attribute = 0x1E;
  const UnicodeScreen screen = UnicodeTextScreen(TheMachine());
  const Rgb yellow{255, 255, 85};
  const Rgb black{0, 0, 0};
  EXPECT_EQ(screen[CellIndex(0, 0)], (UnicodeCell{U'\u2502', yellow, black}));
  EXPECT_EQ(screen[CellIndex(0, 1)], (UnicodeCell{U'\u263A', yellow, Rgb{0, 170, 0}}));
  EXPECT_EQ(screen[CellIndex(0, 2)], (UnicodeCell{U'z', yellow, black}));
  EXPECT_EQ(screen[CellIndex(24, 79)], (UnicodeCell{U' ', Rgb{170, 170, 170}, black}));
  // The closing screen keeps the text, not the colours.
  EXPECT_EQ(ClosingTextScreen(TheMachine().text), "\u2502\u263Az\n");
}

TEST(PcKeysTest, EachNameIsOneKeyAndBothNamesOfAKeyGiveTheSameCode) {
  std::set<int> usages;
  std::set<std::string_view> domCodes;
  for (const PcKeyName& key : PcKeyNames()) {
    EXPECT_TRUE(usages.insert(key.usbUsage).second) << "usage " << key.usbUsage << " twice";
    if (!key.domCode.empty()) {
      EXPECT_TRUE(domCodes.insert(key.domCode).second) << key.domCode << " twice";
    }
  }
  const struct {
    int usage;
    const char* domCode;
    PcKeyCode pc;
  } keys[] = {
      {0x04, "KeyA", {30, false}},          {0x28, "Enter", {28, false}},
      {0x58, "NumpadEnter", {28, true}},    {0x52, "ArrowUp", {72, true}},
      {0x60, "Numpad8", {72, false}},  // keypad 8 is the cursor block's Up, not extended
      {0x4C, "Delete", {83, true}},         {0x63, "NumpadDecimal", {83, false}},
      {0x54, "NumpadDivide", {53, true}},   {0x44, "F11", {87, false}},
      {0x64, "IntlBackslash", {86, false}},
  };
  for (const auto& key : keys) {
    SCOPED_TRACE(key.domCode);
    EXPECT_EQ(PcKeyForUsbUsage(key.usage), key.pc);
    EXPECT_EQ(PcKeyForDomCode(key.domCode), key.pc);
  }
  // The ISO key beside Enter has a usage of its own, and the DOM calls it Backslash.
  EXPECT_EQ(PcKeyForUsbUsage(0x32), (PcKeyCode{43, false}));
  EXPECT_EQ(PcKeyForDomCode("Backslash"), (PcKeyCode{43, false}));
  // Modifiers, locks and keys no PC had are none; so is an empty name.
  for (const int usage : {0xE1 /* left Shift */, 0x39 /* Caps Lock */, 0x80 /* volume up */}) {
    EXPECT_FALSE(PcKeyForUsbUsage(usage).has_value()) << usage;
  }
  for (const char* code : {"ShiftLeft", "CapsLock", "AudioVolumeUp", ""}) {
    EXPECT_FALSE(PcKeyForDomCode(code).has_value()) << code;
  }
}

}  // namespace
}  // namespace vexa::test
