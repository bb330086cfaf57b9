// The text layer: what the screen says, kept as the screen changes, and the log
// of what was lettered and printed.
#include "machine/text_layer.h"

#include <random>
#include <string>
#include <vector>

#include "machine/emulated_time.h"
#include "machine/lettering.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/text_layer_differential.h"

namespace vexa::test {
namespace {

// Seeded scripts of lettering and text at the cursor, then fills, boxes, lines,
// circles, GetImage and PutImage in every mode, cleared screens, mode switches,
// speed changes and pauses over parts of it, against the model of plain drawing.
TEST(TextLayerDifferential, ScriptsKeepWhatPlainDrawingLeaves) {
  std::mt19937 generator(20250107);
  for (int script = 0; script < 600; ++script) {
    std::vector<std::uint8_t> bytes(1 + generator() % 600);
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(generator());
    const std::string difference = TextLayerDifference(bytes.data(), bytes.size());
    ASSERT_EQ(difference, "") << "script " << script;
  }
}

// A 7 x 10 block of attribute 1.
const ImageBlock& Square() {
  static const ImageBlock block = [] {
    ImageBlock square;
    square.words = {7, 10};
    for (int y = 0; y < 10; ++y) square.words.insert(square.words.end(), {0x00FE, 0x0000});
    return square;
  }();
  return block;
}

// A typeface like the kit's: 7 x 10 cells of paper (attribute 6) with the ink
// (attribute 14) inside the border, for capitals, digits and a few signs.
class TextLayerTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    glyph_.words = {7, 10};
    for (int y = 0; y < 10; ++y) {
      // Paper (6 = planes 1 and 2) everywhere; ink (14 = planes 1, 2, 3) in columns 1-5, rows 1-8.
      const std::uint8_t ink = (y >= 1 && y <= 8) ? 0x7C : 0x00;
      glyph_.words.push_back(static_cast<std::uint16_t>(0x00 | 0xFE << 8));
      glyph_.words.push_back(static_cast<std::uint16_t>(0xFE | ink << 8));
    }
    CharacterImages images{};
    for (const char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -.,")) {
      images[static_cast<unsigned char>(c)] = &glyph_;
    }
    SetCharacterImages(images);
    SetSpeed(Speed::kMax);
  }
  void TearDown() override {
    StopTextLog();
    SetCharacterImages(CharacterImages{});
    GraphicsTest::TearDown();
  }

  static std::vector<std::string> Lines() {
    std::vector<std::string> texts;
    for (const ScreenLine& line : ScreenLines(SettledMachine())) {
      texts.push_back(std::to_string(line.y) + ":" + line.text);
    }
    return texts;
  }

  // Every entry of the log from `from` on, as "number event text".
  static std::vector<std::string> Logged(TextLogPosition& from) {
    std::vector<std::string> entries;
    from = ReadTextLog(from, [&](const LoggedText& entry) {
      static constexpr const char* kEvents[] = {"lettered", "printed", "typed",
                                                "cleared",  "marked",  "text screen"};
      entries.push_back(std::to_string(entry.number) + " " +
                        kEvents[static_cast<int>(entry.event)] + " " + std::string(entry.text));
    });
    return entries;
  }

  ImageBlock glyph_;
};

// Rows of letters read as lines: top to bottom, left to right, a gap between
// cells as the blanks that would fill it, trailing blanks trimmed, and rows that
// say nothing left out.
TEST_F(TextLayerTest, RowsOfLettersReadAsLines) {
  PutCharacterImages("NORTH", 40, 2, 6);
  PutCharacterImages("SOUTH   ", 40, 2 + 6 * 9, 6);  // four cells after NORTH's last
  PutCharacterImages("    ", 60, 2, 6);              // only blanks
  PutCharacterImages("A?B", 20, 100, 7);             // ? has no image: kept as given
  LocateCursor(6, 3);
  PrintText("Typed", false);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"20:A?B", "40:NORTH    SOUTH", "80:Typed"}));
}

// Drawings remove what they change of a cell's ink, and only that; a new letter
// replaces the one in its place, and lettering of another grid the cells its
// boxes meet.
TEST_F(TextLayerTest, WhatCoversACellRemovesIt) {
  const struct {
    const char* name;
    void (*draw)();
    const char* left;  // what stays of "ABCDEF" lettered at (2, 100)
  } kCases[] = {
      {"a fill over one cell's ink", [] { FillBox(21, 101, 23, 102, 3); }, "AB DEF"},
      {"a fill of the ink's own colour", [] { FillBox(9, 101, 13, 108, 14); }, "ABCDEF"},
      {"a fill over the paper between the cells' ink only", [] { FillBox(14, 100, 14, 109, 3); },
       "ABCDEF"},
      {"a line along a row of the ink", [] { DrawLine(0, 104, 30, 104, 1); }, "    EF"},
      {"a slanting line through two cells", [] { DrawLine(26, 101, 37, 108, 1); }, "ABC  F"},
      {"a box around the row", [] { DrawBox(5, 99, 50, 110, 11); }, "ABCDEF"},
      {"a circle through the first cell", [] { DrawCircle(5, 104, 5, 2); }, " BCDEF"},
      {"other letters in two cells", [] { PutCharacterImages("ABXY", 100, 2, 6); }, "ABXYEF"},
      {"lettering of another grid over two cells", [] { PutCharacterImages("Q", 100, 17, 7); },
       "AB QEF"},
      {"an image put over part of the row", [] { PutImage(30, 95, Square(), kPutXor); }, "ABC  F"},
  };
  for (const auto& test : kCases) {
    ClearScreen();
    PutCharacterImages("ABCDEF", 100, 2, 6);
    test.draw();
    std::string left;
    const std::vector<ScreenLine> lines = ScreenLines(SettledMachine());
    for (const ScreenLine& line : lines) {
      if (line.y == 100)
        left = std::string(static_cast<std::size_t>((line.x - 8) / 6), ' ') + line.text;
    }
    EXPECT_EQ(left, test.left) << test.name;
  }
}

// The text screen's words are its cells: 25 rows, trailing blanks trimmed; a copy
// takes them as UTF-8.
TEST_F(TextLayerTest, TheTextScreenIsItsRows) {
  SetTextMode();
  PrintAt(1, 1, "Organizing Memory...");
  LocateCursor(3, 5);
  PrintText("\xC4\xC4 done", false);
  const std::vector<ScreenLine> lines = ScreenLines(SettledMachine());
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[0].text, "Organizing Memory...");
  EXPECT_EQ(lines[1].text, "");
  EXPECT_EQ(lines[2].text, "    \xC4\xC4 done");
  EXPECT_EQ(ScreenText(SettledMachine()),
            "Organizing Memory...\n\n    \u2500\u2500 done\n" + std::string(22, '\n'));
}

// A block taken with GetImage carries the lettering wholly inside it to wherever
// it is put back in replace mode, and only there; a released block carries none.
TEST_F(TextLayerTest, ABlockTakenFromTheScreenBringsItsLettering) {
  PutCharacterImages("WINDOW", 100, 50, 6);
  PutCharacterImages("EDGE", 115, 50, 6);
  ImageBlock block = AllocateImage(ImageWordCount(60, 14));
  GetImage(54, 98, 113, 111, block);  // WINDOW wholly, EDGE not at all
  FillBox(0, 90, 200, 130, 0);
  EXPECT_EQ(Lines(), std::vector<std::string>{});
  PutImage(254, 298, block, kPutXor);
  EXPECT_EQ(Lines(), std::vector<std::string>{});
  PutImage(254, 298, block, kPutReplace);
  EXPECT_EQ(Lines(), std::vector<std::string>{"300:WINDOW"});
  EXPECT_EQ(ScreenLines(SettledMachine())[0].x, 256);
  ReleaseImage(block);
  EXPECT_EQ(block.lettering, nullptr);
}

// Text output that scrolls the graphics screen moves the lettering up with it;
// what leaves the top is gone.
TEST_F(TextLayerTest, ScrolledTextMovesUpWithTheScreen) {
  PutCharacterImages("TOP", 5, 2, 6);
  PutCharacterImages("MIDDLE", 100, 2, 6);
  PrintAt(30, 1, "LAST");  // its line end scrolls the screen by one text row
  EXPECT_EQ(Lines(), (std::vector<std::string>{"84:MIDDLE", "448:LAST"}));
}

// Every lettering call and every PrintText is logged in the order made, the lines
// a held row takes one over another included; so are cleared screens.
TEST_F(TextLayerTest, TheLogHasEveryLineInTheOrderDrawn) {
  TextLogPosition position = FollowTextLog();
  PutCharacterImages("SEARCHING", 178, 240, 6);
  for (int n = 1; n <= 3; ++n) PutCharacterImages("LINE " + std::to_string(n), 452, 2, 6);
  LocateCursor(14, 25);
  TheMachine().readingLine = true;
  PrintText("BOS", false);
  TheMachine().readingLine = false;
  PrintText("", true);
  ClearScreen();
  SetTextMode();
  PrintAt(2, 1, "Shutting Down..");
  EXPECT_EQ(Logged(position),
            (std::vector<std::string>{"1 lettered SEARCHING", "2 lettered LINE 1",
                                      "3 lettered LINE 2", "4 lettered LINE 3", "5 typed BOS",
                                      "6 cleared ", "7 cleared ", "8 printed Shutting Down.."}));
  EXPECT_EQ(Logged(position), std::vector<std::string>{});
  // Where each begins: pixels on the graphics screen, column and row on the text screen.
  std::vector<std::pair<int, int>> places;
  ReadTextLog({}, [&](const LoggedText& entry) { places.emplace_back(entry.x, entry.y); });
  EXPECT_EQ(places.front(), std::make_pair(246, 178));
  EXPECT_EQ(places[4], std::make_pair(192, 208));
  EXPECT_EQ(places.back(), std::make_pair(1, 2));
  // How far apart the cells are: the lettering's pitch, the text cells' width on
  // the graphics screen, nothing on the text screen.
  std::vector<int> pitches;
  ReadTextLog({}, [&](const LoggedText& entry) { pitches.push_back(entry.pitch); });
  EXPECT_EQ(pitches, (std::vector<int>{6, 6, 6, 6, 8, 0, 0, 0}));
}

// The text screen is logged whole as it goes: before a mode change or a cleared
// screen takes it away, only while it shows and only when something is on it.
TEST_F(TextLayerTest, TheTextScreenIsLoggedAsItGoes) {
  SetTextMode();
  TextLogPosition position = FollowTextLog();
  PrintAt(1, 1, "Loading");
  PrintAt(24, 75, "Done.");
  SetGraphicsMode();  // the loading screen goes
  SetTextMode();      // from the graphics screen: the text screen was not showing
  SetTextMode();      // blank: nothing to log
  PrintAt(3, 1, "Bye");
  ClearScreen();
  std::vector<std::string> entries;
  std::vector<std::string> screens;
  ReadTextLog(position, [&](const LoggedText& entry) {
    if (entry.event != TextEvent::kTextScreen) return;
    ASSERT_EQ(entry.text.size(), 25u * 80u);
    screens.emplace_back(entry.text);
  });
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[0].substr(0, 8), "Loading ");
  EXPECT_EQ(screens[0].substr(23 * 80 + 74, 6), "Done. ");
  EXPECT_EQ(screens[1].substr(2 * 80, 4), "Bye ");
  EXPECT_EQ(screens[1].find_first_not_of(' '), 2u * 80u);
  const auto logged = Logged(position);
  EXPECT_EQ(logged[2], "3 text screen " + screens[0]);
  EXPECT_EQ(logged[3], "4 cleared ");
}

// A box drawn around one row of letters, touching none of their ink, marks it;
// a box around two rows, or through one, marks nothing.
TEST_F(TextLayerTest, ABoxAroundARowMarksIt) {
  PutCharacterImages("P-Print", 65, 531, 6);
  PutCharacterImages("Q-Quit ", 75, 531, 6);
  TextLogPosition position = FollowTextLog();
  DrawBox(535, 64, 620, 75, 11);
  DrawBox(535, 64, 620, 85, 11);
  DrawBox(535, 70, 620, 80, 11);
  std::vector<std::string> marks;
  ReadTextLog(position, [&](const LoggedText& entry) {
    marks.push_back(std::string(entry.text) + " in " + std::to_string(entry.attribute));
  });
  EXPECT_EQ(marks, std::vector<std::string>{"P-Print in 11"});
  EXPECT_EQ(Lines(), std::vector<std::string>{});
}

// The log's room is fixed: a reader that drains it when it is full sees every
// entry; one that comes late sees the newest, numbered so that it knows how many
// it missed.
TEST_F(TextLayerTest, TheLogsRoomIsFixedAndNothingDrainedIsLost) {
  constexpr int kLines = 20000;  // far more than the room holds
  auto letterLines = [] {
    for (int n = 1; n <= kLines; ++n) {
      PutCharacterImages("JRCTNJ01DS2  201-" + std::to_string(n) + "  JERSEY CITY, NJ", 452, 2, 6);
    }
  };
  TextLogPosition drained = FollowTextLog();
  std::vector<std::uint64_t> numbers;
  std::string last;
  auto drain = [&] {
    drained = ReadTextLog(drained, [&](const LoggedText& entry) {
      numbers.push_back(entry.number);
      last = entry.text;
    });
  };
  OnTextLogFull(drain);
  const TextLogPosition late = drained;
  letterLines();
  drain();
  ASSERT_EQ(numbers.size(), static_cast<std::size_t>(kLines));
  for (std::size_t i = 0; i < numbers.size(); ++i) ASSERT_EQ(numbers[i], i + 1);
  EXPECT_EQ(last, "JRCTNJ01DS2  201-20000  JERSEY CITY, NJ");

  OnTextLogFull(nullptr);
  std::vector<std::uint64_t> seen;
  ReadTextLog(late, [&](const LoggedText& entry) { seen.push_back(entry.number); });
  ASSERT_FALSE(seen.empty());
  EXPECT_GT(seen.front(), 1u);
  EXPECT_EQ(seen.back(), static_cast<std::uint64_t>(kLines));
  EXPECT_EQ(seen.size(), kLines - seen.front() + 1);
}

}  // namespace
}  // namespace vexa::test
