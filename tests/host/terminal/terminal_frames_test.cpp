// The frames a terminal is sent, read back through the model terminal: the
// first frame and every new plan clear the screen (deleting a kitty image), a
// frame that changes nothing sends nothing in any mode, the line cursor is laid
// over the picture or is the terminal's own on the text screen, and the notices
// come once.
#include "host/terminal/terminal_frames.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/host/terminal/terminal_model.h"
#include "tests/support/machine_fixture.h"

namespace vexa::test {
namespace {

using TerminalFramesTest = MachineTest;

constexpr TerminalSize kRoomy{107, 38, 6, 13};

ScreenToShow GraphicsScreen(std::uint8_t fill) {
  Machine& machine = TheMachine();
  machine.mode = ScreenMode::kGraphics;
  machine.graphics.pixels.fill(fill);
  ScreenToShow screen;
  TakeScreenOf(machine, screen);
  return screen;
}

ScreenToShow TextScreenOf(const std::string& first) {
  Machine& machine = TheMachine();
  machine.mode = ScreenMode::kText;
  for (std::size_t i = 0; i < first.size(); ++i) {
    machine.text.cells[CellIndex(0, static_cast<int>(i))] = {static_cast<std::uint8_t>(first[i]),
                                                             0x1E};
  }
  ScreenToShow screen;
  TakeScreenOf(machine, screen);
  return screen;
}

CursorBox BoxAt(int left, int top, int width) {
  return CursorBox{.left = left,
                   .top = top,
                   .width = width,
                   .height = kCursorHeight,
                   .red = 255,
                   .green = 255,
                   .blue = 255};
}

TEST_F(TerminalFramesTest, AFrameThatChangesNothingSendsNothingInEveryMode) {
  for (const TerminalMode mode :
       {TerminalMode::kKitty, TerminalMode::kSixel, TerminalMode::kBlocks, TerminalMode::kText}) {
    SCOPED_TRACE(TerminalModeName(mode));
    TerminalFrameWriter writer(mode);
    for (const ScreenToShow& screen : {GraphicsScreen(1), TextScreenOf("LOADING")}) {
      std::string first;
      writer.Write(screen, kRoomy, first);
      EXPECT_FALSE(first.empty());
      std::string again;
      writer.Write(screen, kRoomy, again);
      EXPECT_EQ(again, "");
    }
    // After Forget the same screen is sent whole again, on a cleared screen.
    writer.Forget();
    TerminalModel model(107, 38, 13);
    std::string whole;
    writer.Write(TextScreenOf("LOADING"), kRoomy, whole);
    model.Feed(whole);
    EXPECT_EQ(model.clears, 1);
    EXPECT_EQ(model.RowText(7, 14, 7), "LOADING");
  }
}

TEST_F(TerminalFramesTest, ANewPlanClearsTheScreenAndDeletesTheKittyImage) {
  TerminalFrameWriter writer(TerminalMode::kKitty);
  TerminalModel model(107, 38, 13);
  std::string out;
  writer.Write(GraphicsScreen(1), kRoomy, out);
  model.Feed(out);
  ASSERT_EQ(model.images.size(), 1u);
  EXPECT_EQ(model.clears, 1);

  // The text screen: the image goes, the screen is cleared, the text written.
  out.clear();
  writer.Write(TextScreenOf("CLOSING"), kRoomy, out);
  model.Feed(out);
  EXPECT_EQ(model.kittyCommands.back(), "a=d,d=I,i=31,q=2");
  EXPECT_EQ(model.clears, 2);
  EXPECT_EQ(model.RowText(7, 14, 7), "CLOSING");
  EXPECT_EQ(model.Cell(7, 14).background, (Rgb{0, 0, 170}));
  EXPECT_EQ(model.Cell(7, 14).foreground, (Rgb{255, 255, 85}));

  // Another size is another plan too: the picture comes whole at its new place.
  out.clear();
  writer.Write(GraphicsScreen(1), kRoomy, out);
  model.Feed(out);
  out.clear();
  writer.Write(GraphicsScreen(1), {90, 30, 6, 13}, out);
  model.Resize(90, 30);
  model.Feed(out);
  EXPECT_EQ(model.kittyCommands.back().rfind("a=T", 0), 0u);
  EXPECT_EQ(model.clears, 4);
  EXPECT_EQ(model.scrolls, 0);
}

TEST_F(TerminalFramesTest, TheCursorIsLaidOverThePictureOrIsTheTerminalsOwnOnTheTextScreen) {
  // Kitty, where the cells' size is unknown: a whole frame with the cursor laid
  // over it, and none for a frame that is the last.
  TerminalFrameWriter kitty(TerminalMode::kKitty);
  constexpr TerminalSize kUntold{107, 38, 0, 0};
  ScreenToShow screen = GraphicsScreen(1);
  std::string out;
  kitty.Write(screen, kUntold, out);
  screen.cursor = BoxAt(8, 14, 8);
  out.clear();
  kitty.Write(screen, kUntold, out);
  EXPECT_NE(out.find("a=T,f=100"), std::string::npos) << "the cursor came on";
  out.clear();
  kitty.Write(screen, kUntold, out);
  EXPECT_EQ(out, "");

  // Sixel: only the band the cursor is in, in the cursor's colour.
  TerminalFrameWriter sixel(TerminalMode::kSixel);
  screen.cursor.reset();
  TerminalModel model(107, 38, 13);
  out.clear();
  sixel.Write(screen, kRoomy, out);
  model.Feed(out);
  screen.cursor = BoxAt(8, 30, 8);
  out.clear();
  sixel.Write(screen, kRoomy, out);
  model.Feed(out);
  ASSERT_EQ(model.images.size(), 2u);
  EXPECT_EQ(SixelRasterSize(model.images[1].data).height, 13) << "the band of one cell row";
  EXPECT_EQ(model.images[1].row, 1 + 30 / 13);
  EXPECT_NE(model.images[1].data.find("#15;2;100;100;100"), std::string::npos)
      << model.images[1].data.substr(0, 80);

  // The text screen: the terminal's cursor at the cell of the box (9-pixel cells).
  TerminalFrameWriter text(TerminalMode::kSixel);
  ScreenToShow typed = TextScreenOf("C:\\>");
  typed.cursor = BoxAt(4 * 9, 2 * 16 + 14, 9);
  TerminalModel textModel(107, 38, 13);
  out.clear();
  text.Write(typed, kRoomy, out);
  textModel.Feed(out);
  EXPECT_TRUE(textModel.cursorVisible);
  EXPECT_EQ(textModel.cursorRow, 7 + 2);
  EXPECT_EQ(textModel.cursorColumn, 14 + 4);
  typed.cursor.reset();
  out.clear();
  text.Write(typed, kRoomy, out);
  textModel.Feed(out);
  EXPECT_FALSE(textModel.cursorVisible);
}

// Kitty with the cells' size known: the cursor is an image of its own over the
// frame, so a blink sends a placement and never the frame again.
TEST_F(TerminalFramesTest, TheKittyCursorBlinksWithoutTheFrame) {
  TerminalFrameWriter writer(TerminalMode::kKitty);
  TerminalModel model(107, 38, 13);
  ScreenToShow screen = GraphicsScreen(1);
  const auto write = [&] {
    std::string out;
    writer.Write(screen, kRoomy, out);
    model.Feed(out);
    return out;
  };
  write();
  ASSERT_EQ(model.images.size(), 1u);
  EXPECT_FALSE(model.kittyCursor);

  // On: 6 x 13 cells, the picture 1:1 from the top-left cell; the box at pixel
  // (8, 14) is 2 and 1 pixels into the cell at row 2, column 2.
  screen.cursor = BoxAt(8, 14, 8);
  EXPECT_EQ(write().find("f=100"), std::string::npos) << "no frame for the cursor";
  ASSERT_TRUE(model.kittyCursor);
  EXPECT_EQ(model.images.size(), 1u);
  EXPECT_EQ(model.kittyCursor->row, 2);
  EXPECT_EQ(model.kittyCursor->column, 2);
  EXPECT_EQ(model.kittyCursor->x, 2);
  EXPECT_EQ(model.kittyCursor->y, 1);
  EXPECT_EQ(model.kittyCursor->width, 8);
  EXPECT_EQ(model.kittyCursor->height, kCursorHeight);
  EXPECT_EQ(model.kittyCursor->color, (Rgb{255, 255, 255}));
  EXPECT_EQ(write(), "") << "the same cursor again";

  // Off and on again, then moved: placements only, each a few dozen bytes.
  screen.cursor.reset();
  EXPECT_LT(write().size(), 64u);
  EXPECT_FALSE(model.kittyCursor);
  screen.cursor = BoxAt(8, 14, 8);
  EXPECT_LT(write().size(), 64u);
  ASSERT_TRUE(model.kittyCursor);
  screen.cursor = BoxAt(16, 30, 8);
  write();
  ASSERT_TRUE(model.kittyCursor);
  EXPECT_EQ(model.kittyCursor->row, 1 + 30 / 13);
  EXPECT_EQ(model.kittyCursor->column, 1 + 16 / 6);
  EXPECT_EQ(model.kittyCursorSent, 1) << "the image is sent once while it stays the same";
  EXPECT_EQ(model.images.size(), 1u);
  EXPECT_EQ(model.unknown, "");

  // A cursor of another colour is sent anew; a new plan deletes both images.
  screen.cursor->red = screen.cursor->green = screen.cursor->blue = 0;
  write();
  EXPECT_EQ(model.kittyCursorSent, 2);
  EXPECT_EQ(model.kittyCursor->color, (Rgb{0, 0, 0}));
  write();
  std::string out;
  writer.Write(TextScreenOf("CLOSING"), kRoomy, out);
  model.Feed(out);
  EXPECT_FALSE(model.kittyCursor);
  EXPECT_NE(out.find("a=d,d=I,i=32"), std::string::npos);
  EXPECT_NE(out.find("a=d,d=I,i=31"), std::string::npos);
}

TEST_F(TerminalFramesTest, NoticesComeOnceAndAgainOnlyWhenTheyChange) {
  TerminalFrameWriter writer(TerminalMode::kText);
  TerminalModel model(100, 30, 16);
  std::string out;
  writer.Write(GraphicsScreen(1), {100, 30, 0, 0}, out);
  model.Feed(out);
  EXPECT_NE(model.RowText(15, 1, 100).find("VEXA_TERMINAL=text draws no pictures"),
            std::string::npos);
  out.clear();
  writer.Write(GraphicsScreen(2), {100, 30, 0, 0}, out);
  EXPECT_EQ(out, "") << "a new picture changes no notice";

  // Too small for the text screen: the notice names this terminal's size, and
  // comes again when that changes.
  TerminalFrameWriter small(TerminalMode::kSixel);
  out.clear();
  small.Write(TextScreenOf("LOADING"), {70, 20, 6, 13}, out);
  EXPECT_NE(out.find("this one has 70 x 20"), std::string::npos);
  out.clear();
  small.Write(TextScreenOf("LOADING"), {70, 20, 6, 13}, out);
  EXPECT_EQ(out, "");
  small.Write(TextScreenOf("LOADING"), {72, 20, 6, 13}, out);
  EXPECT_NE(out.find("this one has 72 x 20"), std::string::npos);
}

}  // namespace
}  // namespace vexa::test
