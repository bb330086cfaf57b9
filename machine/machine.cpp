// The one emulated PC of the process and the views of it every service shares.
#include "machine/machine.h"

#include "machine/lettering.h"

namespace vexa {

Machine PoweredOnMachine() {
  Machine machine;
  machine.registers = DefaultColors();
  return machine;
}

Machine& machine_detail::FirstUse() {
  static Machine theMachine = PoweredOnMachine();
  machine = &theMachine;
  return theMachine;
}

Machine& SettledMachine() {
  SettleLettering();
  return TheMachine();
}

TextCursor& CurrentCursor() {
  Machine& machine = TheMachine();
  return machine.mode == ScreenMode::kGraphics ? machine.graphics.cursor : machine.text.cursor;
}

int& CurrentTextColor() {
  Machine& machine = TheMachine();
  return machine.mode == ScreenMode::kGraphics ? machine.graphics.textColor
                                               : machine.text.textColor;
}

const std::array<Color, kColorRegisterCount>& DefaultColors() {
  static constexpr std::array<Color, kColorRegisterCount> kDefaults{{
      {0, 0, 0},     // 0 black
      {0, 0, 42},    // 1 blue
      {0, 42, 0},    // 2 green
      {0, 42, 42},   // 3 cyan
      {42, 0, 0},    // 4 red
      {42, 0, 42},   // 5 magenta
      {42, 21, 0},   // 6 brown
      {42, 42, 42},  // 7 light grey
      {21, 21, 21},  // 8 dark grey
      {21, 21, 63},  // 9 light blue
      {21, 63, 21},  // 10 light green
      {21, 63, 63},  // 11 light cyan
      {63, 21, 21},  // 12 light red
      {63, 21, 63},  // 13 light magenta
      {63, 63, 21},  // 14 yellow
      {63, 63, 63},  // 15 white
  }};
  return kDefaults;
}

}  // namespace vexa
