// The fixture of the in-process tests of the machine and the hosts: every test
// starts from a fresh run state (run_state.h) and leaves one behind, and reads
// the screens through a few helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "machine/machine.h"
#include "machine/services.h"
#include "tests/support/run_state.h"

namespace vexa::test {

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetRunState(); }
  void TearDown() override { ResetRunState(); }

  static std::uint8_t Pixel(int x, int y) {
    return SettledMachine().graphics.pixels[static_cast<std::size_t>(y * kScreenWidth + x)];
  }
  // The text screen's cell at (row, column), both from 1.
  static const TextCell& Cell(int row, int column) {
    return SettledMachine().text.cells[CellIndex(row - 1, column - 1)];
  }
  // The characters of a text screen row from `column`, `count` of them.
  static std::string RowText(int row, int column = 1, int count = kTextColumns) {
    std::string text;
    for (int c = column; c < column + count; ++c) {
      text.push_back(static_cast<char>(Cell(row, c).character));
    }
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
