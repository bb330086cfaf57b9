// The screen's words for a screen reader: what is said, in what order, and how a
// long listing is summed up instead of flooding the listener.
#include "host/screen_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa::test {
namespace {

LoggedText Lettered(int y, const std::string& text) {
  LoggedText entry;
  entry.event = TextEvent::kLettered;
  entry.x = 8;
  entry.y = y;
  entry.pitch = 6;
  entry.text = text;
  return entry;
}

LoggedText Marked(const std::string& text, int attribute) {
  LoggedText entry;
  entry.event = TextEvent::kMarked;
  entry.x = 537;
  entry.y = 65;
  entry.attribute = attribute;
  entry.text = text;
  return entry;
}

LoggedText Cleared(bool graphics) {
  LoggedText entry;
  entry.event = TextEvent::kCleared;
  entry.graphics = graphics;
  return entry;
}

Machine GraphicsMachine() {
  Machine machine;
  machine.mode = ScreenMode::kGraphics;
  return machine;
}

void Write(Machine& machine, int row, const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    machine.text.cells[CellIndex(row, static_cast<int>(i))].character =
        static_cast<std::uint8_t>(text[i]);
  }
}

using Words = std::vector<std::string>;

// The first ten lines between two waits are said as they come; as the next wait
// begins, how many more came, and the last of them.
TEST(ScreenWords, ALongListingIsSummedUp) {
  const struct {
    int lines;
    Words afterTheTenth;  // what the wait adds
  } kCases[] = {
      {3, {}},
      {10, {}},
      {11, {"LINE 11"}},
      {12, {"and 1 more line", "LINE 12"}},
      {1246, {"and 1,235 more lines", "LINE 1246"}},
  };
  const Machine machine = GraphicsMachine();
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.lines) + " lines");
    ScreenWords words;
    std::vector<std::string> texts;
    for (int n = 1; n <= c.lines; ++n) texts.push_back("LINE " + std::to_string(n));
    for (int n = 0; n < c.lines; ++n) words.Take(Lettered(22 + 10 * (n % 43), texts[n]));
    words.WaitBegins(machine);
    Words expected(texts.begin(), texts.begin() + std::min(c.lines, ScreenWords::kSaidAtOnce));
    expected.insert(expected.end(), c.afterTheTenth.begin(), c.afterTheTenth.end());
    EXPECT_EQ(words.TakeWords(), expected);
    // The next burst starts afresh.
    words.Take(Lettered(178, "  Search Complete."));
    words.WaitBegins(machine);
    EXPECT_EQ(words.TakeWords(), Words{"  Search Complete."});
  }
}

// A fade letters its lines again at every step: between two waits each is said
// once and not counted among the lines summed up, while a line of another text
// is; after the wait the same line is news again.
TEST(ScreenWords, ALineLetteredAgainAsItWasSaidIsSaidOnce) {
  const Machine machine = GraphicsMachine();
  ScreenWords words;
  for (int step = 0; step < 60; ++step) {
    words.Take(Lettered(200, "VEXA SOFTWARE PRESENTS"));
    words.Take(Lettered(230, "VEXAWIN PROGRAMMING API"));
  }
  words.Take(Lettered(260, "Popup Menu Example"));
  words.WaitBegins(machine);
  EXPECT_EQ(words.TakeWords(),
            (Words{"VEXA SOFTWARE PRESENTS", "VEXAWIN PROGRAMMING API", "Popup Menu Example"}));
  words.Take(Lettered(200, "VEXA SOFTWARE PRESENTS"));
  words.WaitBegins(machine);
  EXPECT_EQ(words.TakeWords(), Words{"VEXA SOFTWARE PRESENTS"});
}

TEST(ScreenWords, LinesAreSaidAsTheyComeAndEntriesMissedAreCounted) {
  ScreenWords words;
  words.Take(Lettered(178, "     Searching.."));
  words.Take(Lettered(22, "BSTNMA01CG1  617-227  BOSTON, MA"));
  // Said once the row is whole: the next row ends it.
  EXPECT_EQ(words.TakeWords(), Words{"     Searching.."});
  words.Missed(500);
  words.WaitBegins(GraphicsMachine());
  EXPECT_EQ(words.TakeWords(), (Words{"BSTNMA01CG1  617-227  BOSTON, MA", "and 500 more lines"}));
}

// The marked command each time the mark moves; the box drawn again in the colour
// around it takes the mark away, and says nothing.
TEST(ScreenWords, TheMarkedCommandAsTheMarkMoves) {
  ScreenWords words;
  words.Take(Marked("P-Print", 11));
  words.Take(Marked("P-Print", 1));
  words.Take(Marked("Q-Quit ", 11));
  words.Take(Marked("Q-Quit ", 1));
  words.Take(Marked("P-Print", 11));
  EXPECT_EQ(words.TakeWords(), (Words{"P-Print", "Q-Quit", "P-Print"}));
}

// A text screen is said as it appears: at each wait the rows that say something
// now and said nothing before; a cleared screen is a new one.
TEST(ScreenWords, ATextScreenAsItAppears) {
  Machine machine;
  ScreenWords words;
  Write(machine, 0, "VexaWin 1.1beta (C) 1992 Vexa Ltd");
  Write(machine, 2, "Organizing Memory...");
  words.WaitBegins(machine);
  EXPECT_EQ(words.TakeWords(),
            (Words{"VexaWin 1.1beta (C) 1992 Vexa Ltd", "Organizing Memory..."}));
  Write(machine, 0, "VexaWin 1.1beta (C) 1992 Vexa Ltd   \xDB\xDB");  // changed, not new
  Write(machine, 3, " -Initializing String Allocations...");
  words.WaitBegins(machine);
  EXPECT_EQ(words.TakeWords(), Words{" -Initializing String Allocations..."});
  words.WaitBegins(machine);
  EXPECT_EQ(words.TakeWords(), Words{});
  words.Take(Cleared(false));
  words.WaitBegins(machine);
  EXPECT_EQ(words.TakeWords().size(), 3u);
}

TEST(ScreenWords, CountsHaveCommasBetweenThousands) {
  const std::pair<std::uint64_t, const char*> kCases[] = {
      {0, "0"}, {7, "7"}, {999, "999"}, {1000, "1,000"}, {1234, "1,234"}, {1234567, "1,234,567"}};
  for (const auto& [count, text] : kCases) EXPECT_EQ(CountInWords(count), text);
}

}  // namespace
}  // namespace vexa::test
