// A fresh machine for every test: powered on, default colours, no pacing.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "machine/emulated_time.h"
#include "machine/machine.h"
#include "machine/services.h"

namespace vexa::test {

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TheMachine() = Machine{};
    TheMachine().registers = DefaultColors();
    SetSpeed(Speed::kMax);
  }
  void TearDown() override { SetSpeed(Speed::kMax); }

  static std::uint8_t Pixel(int x, int y) {
    return TheMachine().graphics.pixels[y * kScreenWidth + x];
  }
  static const TextCell& Cell(int row, int column) {
    return TheMachine().text.cells[(row - 1) * kTextColumns + (column - 1)];
  }
  // The characters of a text screen row from `column`, `count` of them.
  static std::string RowText(int row, int column = 1, int count = kTextColumns) {
    std::string text;
    for (int c = column; c < column + count; ++c)
      text.push_back(static_cast<char>(Cell(row, c).character));
    return text;
  }
};

// The same, showing the graphics screen.
class GraphicsTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    SetGraphicsMode();
  }
};

}  // namespace vexa::test
