// The command loop after a search: the toolbox mark, printing, New Search, and
// the closing screen from both ways out.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/finder/finder_scenario.h"

namespace vexa::finder_test {
namespace {

const std::string kData = CrLfLines({
    "X1 AT THE START",  // listed, not printed
    "A X2",             // printed
    "NOTHING HERE",
    "X3 AND X AGAIN",  // the first occurrence decides: not printed
    "",
    "BX4",  // printed: the second byte is far enough
});

// The one mark of the toolbox: column x 535 is lit exactly on rows row..row+11 of
// the three positions' span, and the box's top and bottom edges are lit.
void ExpectMarkAt(const Snapshot& snapshot, int row) {
  for (int y = 64; y <= 95; ++y) {
    EXPECT_EQ(snapshot.Pixel(535, y) == 11, y >= row && y <= row + 11) << "y " << y;
  }
  for (int x = 535; x <= 620; ++x) {
    EXPECT_EQ(snapshot.Pixel(x, row), 11) << "x " << x;
    EXPECT_EQ(snapshot.Pixel(x, row + 11), 11) << "x " << x;
  }
  EXPECT_EQ(snapshot.Pixel(620, row + 5), 11);
}

TEST(CommandLoop, MarkMovesOnlyOnTheCommandKeysAndStopsAtBothEnds) {
  std::vector<std::string> groups = SearchGroups("X");
  struct Step {
    const char* keys;  // given to the command loop's next wait
    int markAfter;
  };
  const Step steps[] = {
      {"pqnPQN{Up}", 64},  // letters are no commands; Up on P-Print stays
      {"{Down}", 74},
      {"{Down}", 84},
      {"{Shift+Enter}{Down}", 84},  // Down on N-New Search stays; Shift+Enter does nothing
      {"{KpEnter}{Up}", 74},        // the keypad's Enter is no command
      {"{Kp2}{Up}", 64},            // nor is the keypad's Down
      {"{NumLock}{CapsLock}{ScrollLock}{Down}", 74},  // the keys work in every lock state
  };
  for (const Step& step : steps) groups.push_back(step.keys);
  groups.push_back("{Enter}");  // on Q-Quit
  const ScenarioResult result = RunVexwin({.dataFile = kData, .groups = groups});
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  const auto waits = CommandWaits(result);
  ASSERT_EQ(waits.size(), std::size(steps) + 1);

  {
    SCOPED_TRACE("on entry");
    ExpectMarkAt(*waits[0], 64);
  }
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(steps[i].keys);
    ExpectMarkAt(*waits[i + 1], steps[i].markAfter);
  }
  // At the ends the mark is drawn again where it was: the screen does not change.
  EXPECT_EQ(waits[1]->attributes, waits[0]->attributes);
  EXPECT_EQ(waits[4]->attributes, waits[3]->attributes);
  EXPECT_EQ(result.printed, "");
  EXPECT_EQ(result.Last().TextRow(9).substr(0, 15), "Shutting Down..");
}

TEST(CommandLoop, PrintSendsLinesWhoseFirstMatchIsPastTheStartOnEveryPass) {
  // The Enter that cuts the "Search Complete." notice short is no command; the two
  // Enters in the command loop print twice.
  const std::vector<std::string> groups = {"",        "",        "X{Enter}", "{Enter}",
                                           "{Enter}", "{Enter}", "{Down}",   "{Enter}"};
  const ScenarioResult result = RunVexwin({.dataFile = kData, .groups = groups});
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(result.printed, CrLfLines({"A X2", "BX4", "A X2", "BX4"}));

  const auto waits = CommandWaits(result);
  ASSERT_EQ(waits.size(), 4u);
  EXPECT_LT(waits[0]->Ticks() - result.Events("pause").at(1)->Ticks(), 36);
  const std::vector<std::string> listed = {"X1 AT THE START", "A X2", "X3 AND X AGAIN", "BX4", ""};
  for (std::size_t k = 0; k < listed.size(); ++k) {
    EXPECT_EQ(ReadLettering(*waits[0], 22 + 10 * static_cast<int>(k), 2), listed[k]);
  }
  // Printing changes nothing on the screen, and the mark stays on P-Print.
  EXPECT_EQ(waits[1]->attributes, waits[0]->attributes);
  EXPECT_EQ(waits[2]->attributes, waits[0]->attributes);
}

TEST(CommandLoop, PrinterThatRefusesEndsTheProgram) {
  std::vector<std::string> groups = SearchGroups("X");
  groups.insert(groups.end(), {"{Enter}", "{Down}", "{Enter}"});
  const ScenarioResult result =
      RunVexwin({.dataFile = kData, .groups = groups, .printer = "|false"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardError.rfind("vexwin: ", 0), 0u) << result.standardError;
  EXPECT_EQ(std::count(result.standardError.begin(), result.standardError.end(), '\n'), 1);
  EXPECT_EQ(result.Last().Event(), "failure");
}

TEST(CommandLoop, StrayTypingNeverReachesTheNextQuery) {
  // "quit" typed with the Enter that chooses New Search: were it kept, the next
  // query would read QUITNOTHING and find nothing.
  std::vector<std::string> groups = SearchGroups("X");
  groups.insert(groups.end(), {"{Down}", "{Down}", "quit{Enter}", "NOTHING{Enter}", "", "{Enter}",
                               "{Down}", "{Enter}"});
  const ScenarioResult result = RunVexwin({.dataFile = kData, .groups = groups});
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(result.Events("readline").size(), 2u);
  EXPECT_EQ(result.printed, "");  // the one match begins with the query
  const auto waits = CommandWaits(result);
  ASSERT_EQ(waits.size(), 6u);
  EXPECT_EQ(ReadLettering(*waits[3], 22, 2), "NOTHING HERE");
}

TEST(NewSearch, RedrawsTheMainScreenAndListsOnlyTheNewMatches) {
  const std::string data =
      CrLfLines({"AAA ONE", "AAA TWO LONGER LINE", "BBB ONE", "AAA THREE", "XBBB TWO", "AAA FOUR"});
  std::vector<std::string> groups = SearchGroups("aaa");
  groups.insert(groups.end(),
                {"{Down}", "{Down}", "{Enter}", "bbb{Enter}", "", "{Enter}", "{Down}", "{Enter}"});
  const ScenarioResult result = RunVexwin({.dataFile = data, .groups = groups});
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;

  const auto waits = CommandWaits(result);
  ASSERT_EQ(waits.size(), 6u);
  EXPECT_EQ(ReadLettering(*waits[0], 22, 2), "AAA ONE");
  EXPECT_EQ(ReadLettering(*waits[0], 52, 2), "AAA FOUR");

  // The second prompt stands on a clean main screen.
  const auto reads = result.Events("readline");
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_EQ(ReadLettering(*reads[1], 22, 2), "");
  EXPECT_EQ(reads[1]->attributes, reads[0]->attributes);

  const Snapshot& second = *waits[3];
  EXPECT_EQ(ReadLettering(second, 22, 2), "BBB ONE");
  EXPECT_EQ(ReadLettering(second, 32, 2), "XBBB TWO");
  EXPECT_EQ(ReadLettering(second, 42, 2), "");
  ExpectMarkAt(second, 64);
  EXPECT_EQ(result.printed, CrLfLines({"XBBB TWO"}));
}

// The closing screen as it must stand, rows 1 to 9, after the product line.
std::vector<std::string> ClosingRows(const std::string& productLine) {
  return {productLine,
          " -=Beta Control Monitor=-",
          "Checking Stability..",
          " -Cleaning up memory...",
          "    (1) Video Arrays 1-4",
          "    (2) Sprite Buffers",
          "    (3) Text Engine Allocation",
          " -Clearing Stack",
          "Shutting Down.."};
}

TEST(ShutDown, SameClosingScreenByQueryAndByToolbox) {
  const ScenarioResult byQuery = RunVexwin({.dataFile = kData, .groups = {"", "", "QUIT{Enter}"}});
  // The other way out plays the title, so the chip pictures were held and given back.
  std::vector<std::string> groups = {"", "", ""};
  groups.insert(groups.end(), {"X{Enter}", "", "{Down}", "{Enter}"});
  const ScenarioResult byToolbox =
      RunVexwin({.dataFile = kData, .arguments = {}, .groups = groups});

  std::string productLine = byQuery.snapshots.at(0).TextRow(1).substr(0, 34);
  productLine.erase(productLine.find_last_not_of(' ') + 1);
  const std::vector<std::string> rows = ClosingRows(productLine);
  std::string standardOutput;
  for (const std::string& row : rows) standardOutput += row + "\n";

  for (const ScenarioResult* result : {&byQuery, &byToolbox}) {
    EXPECT_EQ(result->exitStatus, 0) << result->standardError;
    EXPECT_EQ(result->standardOutput, standardOutput);
    const Snapshot& last = result->Last();
    EXPECT_EQ(last.Event(), "exit");
    EXPECT_EQ(last.info.at("exit_status"), 0);
    EXPECT_FALSE(last.Graphics());
    for (int row = 1; row <= 25; ++row) {
      const std::string want = row <= 9 ? rows[row - 1] : "";
      EXPECT_EQ(last.TextRow(row), TextRow(std::u32string(want.begin(), want.end())))
          << "row " << row;
    }
    EXPECT_EQ(last.info.at("cursor"), nlohmann::json::array({10, 1}));
  }
  EXPECT_EQ(byToolbox.Events("pause").size(), 3u);  // loading, title, search complete
}

}  // namespace
}  // namespace vexa::finder_test
