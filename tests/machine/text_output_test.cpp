// Text at the cursor on both screens: cells, glyph pixels, wrapping and scrolling,
// and the number form of PrintNumber.
#include <string>

#include "machine/cp437.h"
#include "tests/support/machine_fixture.h"

namespace vexa::test {
namespace {

// Whether the 8 x 16 cell at (row, column) shows `character` opaque in `color`.
bool CellShows(int row, int column, std::uint8_t character, int color) {
  // The font holds 16 bytes a glyph, one for each pixel row from the top, so row y of a character
  // is at character * 16 + y.
  const auto font = VgaFont8x16();
  for (int y = 0; y < kCellHeight; ++y) {
    for (int x = 0; x < kCellWidth; ++x) {
      // Bit 7 is the leftmost pixel: x = 0 tests 0x80 and x = 7 tests 0x01.
      const bool lit = font[character * kCellHeight + y] & (0x80 >> x);
      // Rows and columns count from 1 and pixels from 0, so cell (2, 3) has its top left pixel at
      // x 16, y 16.
      const int pixel = TheMachine().graphics.pixels[((row - 1) * kCellHeight + y) * kScreenWidth +
                                                     (column - 1) * kCellWidth + x];
      // Unlit pixels must be 0 rather than merely not `color`; a background showing through the
      // glyph fails here.
      if (pixel != (lit ? color : 0)) return false;
    }
  }
  return true;
}

TEST_F(MachineTest, PrintNumberWritesSignDigitsAndOneBlankThenEndsTheLine) {
  // A number that is not negative has a blank where the sign would stand; the two extremes of the
  // 16-bit range have the most digits.
  const struct {
    std::int16_t n;
    const char* shown;
  } cases[] = {{-255, "-255 "},     {7, " 7 "},         {0, " 0 "},
               {-32768, "-32768 "}, {32767, " 32767 "}, {-1, "-1 "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    ClearScreen();
    LocateCursor(12, 25);
    PrintNumber(c.n);
    const std::string shown = c.shown;
    // One cell more than the number takes is read, 6 for "-255 ", so a second blank-or-other
    // character written after it would show unless it is a blank.
    EXPECT_EQ(RowText(12, 25, static_cast<int>(shown.size()) + 1), shown + " ");
    EXPECT_EQ(RowText(12, 1, 24), std::string(24, ' '));
    EXPECT_EQ(TheMachine().text.cursor, (TextCursor{13, 1}));
  }
}

TEST_F(MachineTest, PrintNumberClearsNothingFirst) {
  LocateCursor(12, 25);
  PrintNumber(-255);
  LocateCursor(12, 25);
  PrintNumber(7);
  // "-255 " filled columns 25 to 29 and " 7 " replaces only 25 to 27, so the last 5 stays in
  // column 28.
  EXPECT_EQ(RowText(12, 25, 5), " 7 5 ");
}

TEST_F(MachineTest, TextCellsTakeTheTextColourOnBlack) {
  SetTextColor(12);
  LocateCursor(3, 4);
  PrintText("Hi", false);
  EXPECT_EQ(Cell(3, 4), (TextCell{'H', 12}));
  EXPECT_EQ(Cell(3, 5), (TextCell{'i', 12}));
  EXPECT_EQ(TheMachine().text.cursor, (TextCursor{3, 6}));
}

TEST_F(MachineTest, TextScreenWrapsAfterColumnEightyAndScrollsAtTheBottom) {
  LocateCursor(1, 1);
  PrintText("top row", false);
  LocateCursor(2, 1);
  PrintText("second row", false);
  SetTextColor(14);
  // A and B take columns 79 and 80. C needs a row below the last, so everything moves up one row
  // and C lands at the start of row 25.
  LocateCursor(25, 79);
  PrintText("ABC", false);
  EXPECT_EQ(RowText(1, 1, 10), "second row");
  EXPECT_EQ(RowText(24, 79, 2), "AB");
  EXPECT_EQ(Cell(25, 1), (TextCell{'C', 14}));
  EXPECT_EQ(Cell(25, 2), (TextCell{' ', 14})) << "the new row is blank in the current colours";
  EXPECT_EQ(TheMachine().text.cursor, (TextCursor{25, 2}));

  PrintText("", true);  // a line end on the last row scrolls once more
  EXPECT_EQ(Cell(24, 1).character, 'C');
  EXPECT_EQ(RowText(25), std::string(80, ' '));
  EXPECT_EQ(TheMachine().text.cursor, (TextCursor{25, 1}));
}

TEST_F(MachineTest, AFullRowEndsOnTheNextRowWithOrWithoutLineEnd) {
  const std::string fullRow(80, 'x');
  // Filling column 80 already moves the cursor to the next row; a line end after it must not add
  // an empty row.
  for (const bool lineEnd : {false, true}) {
    SCOPED_TRACE(lineEnd ? "with line end" : "without line end");
    ClearScreen();
    LocateCursor(5, 1);
    PrintText(fullRow, lineEnd);
    EXPECT_EQ(RowText(5), fullRow);
    EXPECT_EQ(TheMachine().text.cursor, (TextCursor{6, 1}));

    LocateCursor(25, 1);
    PrintText(fullRow, lineEnd);
    EXPECT_EQ(RowText(24), fullRow) << "exactly one scroll";
    EXPECT_EQ(RowText(25), std::string(80, ' '));
    EXPECT_EQ(TheMachine().text.cursor, (TextCursor{25, 1}));
  }
}

TEST_F(GraphicsTest, GraphicsCellsAreOpaqueGlyphsInTheTextColour) {
  // A background other than 0 tells a cell's black pixels from ones that were never drawn.
  FillBox(0, 0, 639, 479, 5);
  SetTextColor(14);
  LocateCursor(2, 3);
  PrintText("A\xDB", false);
  EXPECT_TRUE(CellShows(2, 3, 'A', 14));
  EXPECT_TRUE(CellShows(2, 4, 0xDB, 14));
  // The two cells cover x 16 to 31 and y 16 to 31; these three pixels lie just outside.
  EXPECT_EQ(Pixel(15, 16), 5) << "left of the cells";
  EXPECT_EQ(Pixel(32, 16), 5) << "right of the cells";
  EXPECT_EQ(Pixel(16, 15), 5) << "above the cells";
  EXPECT_EQ(TheMachine().graphics.cursor, (TextCursor{2, 5}));
  EXPECT_EQ(TheMachine().text.cursor, (TextCursor{1, 1})) << "the text screen's cursor is its own";
}

TEST_F(GraphicsTest, GraphicsScreenWrapsAndScrollsSixteenPixelRows) {
  FillBox(0, 0, 639, 15, 9);     // text row 1
  FillBox(0, 16, 639, 31, 3);    // text row 2
  FillBox(0, 464, 639, 479, 6);  // text row 30
  SetTextColor(15);
  // The graphics screen has 30 text rows, 480 / 16, where the text screen has 25.
  LocateCursor(30, 79);
  PrintText("ABC", false);

  EXPECT_EQ(Pixel(0, 0), 3) << "row 2 moved up to row 1";
  EXPECT_EQ(Pixel(0, 448), 6) << "row 30 moved up to row 29";
  EXPECT_TRUE(CellShows(29, 79, 'A', 15));
  EXPECT_TRUE(CellShows(29, 80, 'B', 15));
  EXPECT_TRUE(CellShows(30, 1, 'C', 15));
  // Starts at x 8 to pass over the C in column 1, and samples y 470, inside row 30 (464 to 479).
  for (int x = 8; x < kScreenWidth; x += 37) EXPECT_EQ(Pixel(x, 470), 0) << "new row x " << x;
  EXPECT_EQ(TheMachine().graphics.cursor, (TextCursor{30, 2}));

  LocateCursor(5, 1);
  PrintText("line", true);
  EXPECT_EQ(TheMachine().graphics.cursor, (TextCursor{6, 1}));
}

}  // namespace
}  // namespace vexa::test
