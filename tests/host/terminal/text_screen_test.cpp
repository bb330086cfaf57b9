// The text screen as characters: every code page 437 character as its Unicode
// glyph, the registers' colours exactly, the cursor where the machine's is,
// only changed cells sent again, and no scroll at the last cell.
#include "host/terminal/text_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "machine/cp437.h"
#include "tests/host/terminal/terminal_model.h"

namespace vexa::test {
namespace {

// All 256 characters on the first rows, then every attribute, and a full last row.
TextScreen Screen() {
  TextScreen screen;
  for (int i = 0; i < kTextRows * kTextColumns; ++i) {
    TextCell& cell = screen.cells[static_cast<std::size_t>(i)];
    cell.character = static_cast<std::uint8_t>(i % 256);
    cell.attribute = static_cast<std::uint8_t>((i / 3) % 256);
  }
  return screen;
}

Palette Colors() {
  Palette palette{};
  for (std::size_t n = 0; n < 16; ++n) {
    palette[n] = {static_cast<std::uint8_t>(n * 17), static_cast<std::uint8_t>(n * 7 + 3),
                  static_cast<std::uint8_t>(250 - n * 9)};
  }
  return palette;
}

void ExpectShows(const TerminalModel& terminal, const TextScreen& screen, const Palette& palette,
                 const ScreenPlan& plan) {
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const TextCell& cell = screen.cells[CellIndex(row, column)];
      const ModelCell& shown = terminal.Cell(plan.row + row, plan.column + column);
      ASSERT_EQ(shown.character, UnicodeFromCp437(cell.character)) << row << ", " << column;
      ASSERT_EQ(shown.foreground, palette[cell.attribute & 0x0F]) << row << ", " << column;
      ASSERT_EQ(shown.background, palette[cell.attribute >> 4]) << row << ", " << column;
    }
  }
}

TEST(TextScreenOutput, EveryCellIsItsCharacterInItsColours) {
  for (const TerminalSize size : {TerminalSize{80, 25}, TerminalSize{107, 38}}) {
    const ScreenPlan plan = PlanScreen(ScreenMode::kText, TerminalMode::kSixel, size);
    const TextScreen screen = Screen();
    TextScreenEncoder encoder;
    std::string out;
    encoder.Encode(screen, Colors(), std::nullopt, plan, out);
    TerminalModel terminal(size.columns, size.rows);
    terminal.Feed(out);  // with autowrap on: the last cell must not scroll even so
    ExpectShows(terminal, screen, Colors(), plan);
    EXPECT_EQ(terminal.scrolls, 0);
    EXPECT_FALSE(terminal.cursorVisible);
    EXPECT_EQ(terminal.unknown, "");
  }
  // The graphic symbols of 0x01-0x1F and 0x7F are there as themselves.
  TerminalModel terminal(80, 25);
  TextScreenEncoder encoder;
  std::string out;
  encoder.Encode(Screen(), Colors(), std::nullopt,
                 PlanScreen(ScreenMode::kText, TerminalMode::kText, {80, 25}), out);
  terminal.Feed(out);
  EXPECT_EQ(terminal.Cell(1, 2).character, U'\u263A');
  EXPECT_EQ(terminal.Cell(1, 32).character, U'\u25BC');
  EXPECT_EQ(terminal.Cell(2, 48).character, U'\u2302');
}

TEST(TextScreenOutput, TheCursorIsShownWhereTheMachinesIsAndHiddenOtherwise) {
  const ScreenPlan plan = PlanScreen(ScreenMode::kText, TerminalMode::kSixel, {100, 30});
  const TextScreen screen = Screen();
  TextScreenEncoder encoder;
  TerminalModel terminal(100, 30);
  std::string out;
  encoder.Encode(screen, Colors(), TextCursor{25, 80}, plan, out);
  terminal.Feed(out);
  EXPECT_TRUE(terminal.cursorVisible);
  EXPECT_EQ(terminal.cursorRow, plan.row + 24);
  EXPECT_EQ(terminal.cursorColumn, plan.column + 79);

  // Moved without a change of cells: only the cursor.
  out.clear();
  encoder.Encode(screen, Colors(), TextCursor{3, 7}, plan, out);
  terminal.Feed(out);
  EXPECT_LT(out.size(), 12u);
  EXPECT_TRUE(terminal.cursorVisible);
  EXPECT_EQ(terminal.cursorRow, plan.row + 2);
  EXPECT_EQ(terminal.cursorColumn, plan.column + 6);

  // A cell written elsewhere: the cursor comes back to its place.
  TextScreen changed = screen;
  changed.cells[CellIndex(20, 40)].character = 'X';
  out.clear();
  encoder.Encode(changed, Colors(), TextCursor{3, 7}, plan, out);
  terminal.Feed(out);
  EXPECT_TRUE(terminal.cursorVisible);
  EXPECT_EQ(terminal.cursorRow, plan.row + 2);
  EXPECT_EQ(terminal.cursorColumn, plan.column + 6);
  EXPECT_EQ(terminal.Cell(plan.row + 20, plan.column + 40).character, U'X');

  // None: hidden, once.
  out.clear();
  encoder.Encode(changed, Colors(), std::nullopt, plan, out);
  terminal.Feed(out);
  EXPECT_FALSE(terminal.cursorVisible);
  out.clear();
  encoder.Encode(changed, Colors(), std::nullopt, plan, out);
  EXPECT_EQ(out, "");
}

TEST(TextScreenOutput, OnlyChangedCellsAreSentAgain) {
  const ScreenPlan plan = PlanScreen(ScreenMode::kText, TerminalMode::kKitty, {80, 25});
  TextScreen screen = Screen();
  Palette palette = Colors();
  TextScreenEncoder encoder;
  TerminalModel terminal(80, 25);
  std::string first;
  encoder.Encode(screen, palette, std::nullopt, plan, first);
  terminal.Feed(first);

  std::string same;
  encoder.Encode(screen, palette, std::nullopt, plan, same);
  EXPECT_EQ(same, "");

  screen.cells[CellIndex(24, 79)] = {'Z', 0x1E};
  screen.cells[CellIndex(0, 0)] = {'A', 0x07};
  std::string two;
  encoder.Encode(screen, palette, std::nullopt, plan, two);
  EXPECT_LT(two.size(), 100u);
  terminal.Feed(two);
  ExpectShows(terminal, screen, palette, plan);
  EXPECT_EQ(terminal.scrolls, 0);

  // A register's colour changes: the cells that show it are written again, no others.
  palette[0x0E] = {1, 2, 3};
  std::string recoloured;
  encoder.Encode(screen, palette, std::nullopt, plan, recoloured);
  terminal.Feed(recoloured);
  ExpectShows(terminal, screen, palette, plan);
  EXPECT_LT(recoloured.size(), first.size() / 2);

  encoder.Forget();
  std::string whole;
  encoder.Encode(screen, palette, std::nullopt, plan, whole);
  EXPECT_GT(whole.size(), first.size() / 2);
}

}  // namespace
}  // namespace vexa::test
