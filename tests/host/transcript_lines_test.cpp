// The transcript's rules: the text log's entries in, the lines a script reads out;
// and the log read from a machine that letters, so the entries are the real ones.
#include "host/transcript_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/lettering.h"
#include "machine/services.h"
#include "tests/support/machine_fixture.h"

namespace vexa::test {
namespace {

// One step of a case: an entry of the log, or what the host tells the rules.
struct Step {
  // Only kEntry steps carry an entry that counts; the other two stand for calls the host makes
  // between entries. The default lets the helpers below leave the kind alone.
  enum class Kind { kEntry, kRowsShown, kLineRead } kind = Kind::kEntry;
  LoggedText entry;
};

// The x and pitch decide how pieces join: "VEXA" at 255 with pitch 6 ends at 255 + 4 * 6 = 279, so
// a piece at 285 leaves one blank cell between them.
Step Lettered(int x, int y, std::string_view text, int pitch = 6) {
  Step step;
  step.entry.event = TextEvent::kLettered;
  step.entry.x = x;
  step.entry.y = y;
  step.entry.pitch = pitch;
  step.entry.text = text;
  return step;
}

// Builds entries for the events other than lettering, on either screen. On the graphics screen x
// and y are pixels, as in the lettered entries; the text screen cases give small cell positions.
Step Logged(TextEvent event, bool graphics, int x, int y, std::string_view text) {
  Step step;
  step.entry.event = event;
  step.entry.graphics = graphics;
  step.entry.x = x;
  step.entry.y = y;
  // Graphics text advances 8 pixels a character, which places typed pieces over earlier ones; a
  // cleared screen and text screen entries have no pitch, so they get 0.
  step.entry.pitch = graphics && event != TextEvent::kCleared ? 8 : 0;
  step.entry.text = text;
  return step;
}

// Typing on the graphics screen only; the case that types on the text screen calls Logged itself,
// because there the result must be empty.
Step Typed(int x, int y, std::string_view text) {
  return Logged(TextEvent::kTyped, true, x, y, text);
}

// These two steps leave the entry at its defaults, since Transcript does not look at it for their
// kinds.
const Step kRowsShown{Step::Kind::kRowsShown, {}};
const Step kLineRead{Step::Kind::kLineRead, {}};

// Runs the steps in order through a fresh TranscriptLines and returns what has been written so
// far. It does not call RunEnds, so a row or typed line still pending stays out of the result; the
// cases expecting an empty string depend on that.
std::string Transcript(const std::vector<Step>& steps) {
  TranscriptLines lines;
  for (const Step& step : steps) {
    switch (step.kind) {
      case Step::Kind::kEntry:
        lines.Take(step.entry);
        break;
      case Step::Kind::kRowsShown:
        lines.RowsShown();
        break;
      case Step::Kind::kLineRead:
        lines.LineRead();
        break;
    }
  }
  return lines.Lines();
}

TEST(TranscriptLines, EachRowOfLetteringOnceAsItIsLettered) {
  // A whole text screen, 25 rows of 80 without line ends: "ABC" with 77 blanks, a blank row, 14
  // characters with 66 blanks, then 22 blank rows, 2000 characters in all. Rows can be told apart
  // only by counting 80 at a time.
  const std::string screen = std::string("ABC") + std::string(77, ' ') + std::string(80, ' ') +
                             "  second row  " + std::string(66 + 80 * 22, ' ');
  // Lettering waits until something ends its row, so most cases close with kRowsShown. Those
  // without it show either that the row is still held back or that a later entry ended it.
  const struct {
    const char* name;
    std::vector<Step> steps;
    const char* lines;
  } kCases[] = {
      {"pieces of one row, gaps as the blanks that fill them",
       {Lettered(255, 100, "VEXA"), Lettered(285, 100, "SOFTWARE"), Lettered(339, 100, "PRESENTS"),
        kRowsShown},
       "VEXA SOFTWARE PRESENTS\n"},
      {"a row still being lettered is not written yet", {Lettered(255, 100, "VEXA")}, ""},
      {"the next row ends the one before",
       {Lettered(8, 22, "ONE"), Lettered(8, 32, "TWO")},
       "ONE\n"},
      {"the same place again, the same line too, is a new line (a listing's bottom row)",
       {Lettered(8, 452, "44TH MATCH"), Lettered(8, 452, "45TH"), Lettered(8, 452, "45TH"),
        kRowsShown},
       "44TH MATCH\n45TH\n45TH\n"},
      {"a piece left of where the row got to starts a line",
       {Lettered(40, 50, "RIGHT"), Lettered(10, 50, "LEFT"), kRowsShown},
       "RIGHT\nLEFT\n"},
      {"a piece of another pitch starts a line",
       {Lettered(10, 50, "AB"), Lettered(30, 50, "CD", 8), kRowsShown},
       "AB\nCD\n"},
      {"trailing blanks go, leading ones stay, a row of blanks says nothing",
       {Lettered(246, 178, "  Search Complete.   "), Lettered(192, 208, "     "), kRowsShown},
       "  Search Complete.\n"},
      {"code page 437 in UTF-8",
       {Lettered(0, 0, "\xDB\xB3 caf\x82"), kRowsShown},
       "\u2588\u2502 caf\u00e9\n"},
      {"text printed on the graphics screen",
       {Lettered(8, 22, "ROW"), Logged(TextEvent::kPrinted, true, 192, 224, "Redo from start")},
       "ROW\nRedo from start\n"},
      {"a cleared screen ends the row",
       {Lettered(8, 22, "ROW"), Logged(TextEvent::kCleared, true, 0, 0, "")},
       "ROW\n"},
      {"a mark says nothing new",
       {Lettered(537, 65, "P-Print"), kRowsShown,
        Logged(TextEvent::kMarked, true, 537, 65, "P-Print")},
       "P-Print\n"},
      {"a text screen as it went: its rows that say something",
       {Logged(TextEvent::kTextScreen, false, 1, 1, screen)},
       "ABC\n  second row\n"},
      {"text printed on the text screen is in that screen, not a line of its own",
       {Logged(TextEvent::kPrinted, false, 1, 1, "Loading"),
        Logged(TextEvent::kTyped, false, 10, 1, "typed")},
       ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(Transcript(c.steps), c.lines) << c.name;
}

// A line typed on the graphics screen is written once it is read, as its editing
// left it: the echo redraws from the first changed character on.
TEST(TranscriptLines, ALineTypedOnceItIsRead) {
  // Typed cells are 8 pixels wide, and a later piece overwrites the cells it covers. In the
  // Backspace case "B" and "OX" give BOX; two blanks at 208 erase the X and the cell after it, and
  // "STON" at 208 completes BOSTON. In the case that runs on, "AB" at 624 fills the row up to 640,
  // so "CD" continues at x 0, 16 rows lower.
  const struct {
    const char* name;
    std::vector<Step> steps;
    const char* lines;
  } kCases[] = {
      {"typed at once", {Typed(192, 208, "BOSTON"), kLineRead}, "BOSTON\n"},
      {"not before it is read", {Typed(192, 208, "BOS")}, ""},
      {"one key at a time, a Backspace blanking the last cell",
       {Typed(192, 208, "B"), Typed(200, 208, "OX"), Typed(208, 208, "  "), Typed(208, 208, "STON"),
        kLineRead},
       "BOSTON\n"},
      {"Esc clears it: blanks over the whole line, then the new one",
       {Typed(192, 208, "NEW YORK"), Typed(192, 208, "        "), Typed(192, 208, "ALBANY"),
        kLineRead},
       "ALBANY\n"},
      {"a line running on to the next row",
       {Typed(624, 208, "AB"), Typed(0, 224, "CD"), kLineRead},
       "ABCD\n"},
      {"an empty line says nothing", {kLineRead}, ""},
      {"the row lettered before it comes first",
       {Lettered(166, 180, "  Switch - Prefix - City to search for, or QUIT:"),
        Typed(192, 208, "QUIT"), kLineRead},
       "  Switch - Prefix - City to search for, or QUIT:\nQUIT\n"},
  };
  for (const auto& c : kCases) EXPECT_EQ(Transcript(c.steps), c.lines) << c.name;
}

// Neither kRowsShown nor LineRead comes before the end here, so RunEnds itself has to write both
// the lettered row and the unread typed line, in that order.
TEST(TranscriptLines, TheRunsEndWritesWhatIsPendingAndTheTextScreenShowing) {
  Machine machine;
  machine.mode = ScreenMode::kGraphics;
  TranscriptLines lines;
  lines.Take(Lettered(8, 22, "LAST").entry);
  lines.Take(Typed(192, 208, "HALF").entry);
  lines.RunEnds(machine);
  EXPECT_EQ(lines.Lines(), "LAST\nHALF\n");

  machine.mode = ScreenMode::kText;
  // Writes the 15 characters straight into the cells, so no log entry exists for them and RunEnds
  // can find the text only by reading the machine's screen.
  for (int column = 0; column < 15; ++column) {
    machine.text.cells[CellIndex(8, column)].character =
        static_cast<std::uint8_t>("Shutting Down.."[column]);
  }
  // A second object starts with nothing pending, so its output can come only from the text screen.
  TranscriptLines closing;
  closing.RunEnds(machine);
  EXPECT_EQ(closing.Lines(), "Shutting Down..\n");
}

// The entries as the machine logs them: the pieces' pitch, the typed line's cells.
class TranscriptOfTheMachine : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    // Width 7 and height 10, then two words a row holding four plane bytes, low byte first: 0x00,
    // 0xFE, 0xFE, 0x7C. Planes 1 and 2 cover all seven columns and plane 3 columns 1 to 5, which
    // gives attribute 14 inside a border of 6.
    glyph_.words = {7, 10};
    for (int y = 0; y < 10; ++y) glyph_.words.insert(glyph_.words.end(), {0xFE00, 0x7CFE});
    CharacterImages images{};
    // Every letter and the blank share one picture, so the transcript's text cannot be told from
    // the pixels; it has to come from the logged characters.
    for (const char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ ")) {
      images[static_cast<unsigned char>(c)] = &glyph_;
    }
    SetCharacterImages(images);
  }
  // The images point at glyph_, a member of this fixture, so they are replaced with empty ones
  // before the fixture is destroyed.
  void TearDown() override {
    StopTextLog();
    SetCharacterImages(CharacterImages{});
    GraphicsTest::TearDown();
  }
  ImageBlock glyph_;
};

TEST_F(TranscriptOfTheMachine, ReadsTheLogAsTheMachineWritesIt) {
  // The position is taken before anything is drawn, so that reading from it later covers all the
  // entries of this test.
  TextLogPosition position = FollowTextLog();
  // The second piece starts 30 pixels after the first: four letters of pitch 6 and one blank,
  // hence a single space in the expected line.
  PutCharacterImages("VEXA", 100, 249, 6);
  PutCharacterImages("SOFTWARE", 100, 279, 6);
  for (int k = 0; k < 3; ++k) PutCharacterImages("BOTTOM ROW", 452, 2, 6);
  LocateCursor(14, 25);
  // While readingLine is set the printed text counts as the echo of typing; the callback below
  // looks for a kTyped entry.
  TheMachine().readingLine = true;
  PrintText("BOS", false);
  PrintText("TON", false);
  TheMachine().readingLine = false;
  SetTextMode();
  // Printing on the text screen adds no line of its own, so "Bye" is expected from the screen as
  // it stands when graphics mode returns.
  PrintAt(3, 1, "Bye");
  SetGraphicsMode();
  TranscriptLines lines;
  // The log is read in one go after all the drawing, so the callback plays the host's part in the
  // middle of it. LineRead comes after Take, when "TON" has already joined "BOS".
  ReadTextLog(position, [&](const LoggedText& entry) {
    lines.Take(entry);
    // The line is read as the mode changes, in this test.
    if (entry.event == TextEvent::kTyped && entry.text == "TON") lines.LineRead();
  });
  lines.RowsShown();
  EXPECT_EQ(lines.Lines(), "VEXA SOFTWARE\nBOTTOM ROW\nBOTTOM ROW\nBOTTOM ROW\nBOSTON\nBye\n");
}

}  // namespace
}  // namespace vexa::test
