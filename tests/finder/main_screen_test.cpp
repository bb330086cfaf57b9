// The main screen at the prompt, and how a typed line becomes the query.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/services.h"
#include "tests/finder/finder_scenario.h"

namespace vexa::finder_test {
namespace {

TEST(MainScreen, WindowsToolboxAndFieldAtThePrompt) {
  const ScenarioResult result = RunVexwin({.groups = {"", "", "QUIT{Enter}"}});
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  // The default /NOINTRO leaves out the title's pause, so the prompt follows the loading pause
  // directly as snapshot 1.
  const Snapshot& prompt = result.snapshots.at(1);
  ASSERT_EQ(prompt.Event(), "readline");

  struct Probe {
    int x, y, attribute;
    const char* what;
  };
  // Several probes sit on either side of an edge, so a window one pixel too wide or narrow fails:
  // the field still has colour 0 at x 450 and the client's colour 1 at 451.
  const Probe probes[] = {
      {1, 1, 7, "main window frame"},
      {636, 466, 7, "main window frame, far corner"},
      {300, 2, 15, "title stripe, light"},
      {300, 3, 0, "title stripe, black"},
      {300, 4, 8, "title stripe, dark"},
      {100, 300, 1, "main client"},
      {4, 300, 15, "main client rim"},
      {637, 300, 8, "main shadow, right"},
      {300, 467, 8, "main shadow, bottom"},
      {638, 300, 0, "outside"},
      {0, 0, 0, "outside"},
      {531, 100, 3, "toolbox frame"},
      {560, 120, 1, "toolbox client"},
      {533, 120, 10, "toolbox rim"},
      {631, 100, 8, "toolbox shadow"},
      {152, 200, 4, "prompt frame"},
      {300, 240, 1, "prompt client"},
      {153, 240, 12, "prompt rim"},
      {481, 200, 0, "prompt shadow"},
      {300, 215, 0, "field"},
      {450, 215, 0, "field, right column"},
      {451, 215, 1, "right of the field"},
      {180, 215, 11, "field, left edge"},
      {300, 227, 11, "field, bottom edge"},
      {450, 227, 0, "bottom edge ends at 449"},
      {180, 204, 1, "above the field"},
      {457, 185, 1, "the colon's slot, untouched"},
  };
  for (const Probe& p : probes) EXPECT_EQ(prompt.Pixel(p.x, p.y), p.attribute) << p.what;

  EXPECT_EQ(ReadLettering(prompt, 51, 531), "    TOOLBOX");
  EXPECT_EQ(ReadLettering(prompt, 65, 531), "P-PRINT");
  EXPECT_EQ(ReadLettering(prompt, 75, 531), "Q-QUIT ");
  EXPECT_EQ(ReadLettering(prompt, 85, 531), "N-NEW SEARCH");
  // Leading blanks are drawn glyph cells and count as characters. The text has 47, so reading
  // stops at the 48th cell, at x 160 + 6 * 48 = 448, which must match no glyph.
  EXPECT_EQ(ReadLettering(prompt, 180, 160), "  SWITCH - PREFIX - CITY TO SEARCH FOR, OR QUIT");

  // Red, green and blue run from 0 to 63, as in the VGA's 6-bit palette registers. All 16 entries
  // are compared, so a stray change to a colour not probed above fails too.
  nlohmann::json palette = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                            {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                            {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                            {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  palette[6] = {0, 0, 41};  // glyph paper and ink of every main-screen text
  palette[14] = {63, 63, 63};
  EXPECT_EQ(prompt.info.at("palette"), palette);
  // Row, then column, both from 1. Column 25 starts at x 192 and row 14 covers y 208 to 223, which
  // puts the cursor inside the field.
  EXPECT_EQ(prompt.info.at("cursor"), nlohmann::json::array({14, 25}));
  EXPECT_EQ(prompt.info.at("text_color"), 3);
}

// The pixels "Redo from start" leaves at a text row, drawn by the display
// services themselves in text colour 3.
bool RedoMessageAt(const Snapshot& snapshot, int row) {
  // The reference is drawn on the test process's own machine, not the program's. Position and
  // colour must be set before the text is printed.
  SetGraphicsMode();
  LocateCursor(row, 1);
  SetTextColor(3);
  PrintText("Redo from start", false);
  const auto& expected = SettledMachine().graphics.pixels;
  // Text rows count from 1 and are 16 pixels high, so row 15 covers y 224 to 239. The message is
  // 15 characters of 8 pixels; what stands to its right is not compared.
  for (int y = 16 * (row - 1); y < 16 * row; ++y) {
    for (int x = 0; x < 8 * 15; ++x) {
      if (snapshot.Pixel(x, y) != expected[y * 640 + x]) return false;
    }
  }
  return true;
}

const std::string kQueryData = CrLfLines({
    "1 BOSTON, MA",
    "2 BOSTON MA",
    "3 NEW YORK",
    "4 NEW YORKER",
    "5 QUITE HALL",
    "6 QUIT NOW",
});

TEST(Query, QuitVariantsRedoCasesAndTheItemSearchedFor) {
  struct Case {
    std::vector<std::string> lines;  // typed at the prompt, one per read
    bool quits;  // else it is searched for, printed and then quit from the toolbox
    std::string printed;
    std::string firstListed;
  };
  const Case cases[] = {
      {{"quit"}, true, "", ""},
      {{"Quit"}, true, "", ""},
      {{"   QUIT   "}, true, "", ""},
      {{"\"quit\""}, true, "", ""},
      {{"QUIT,", "quit"}, true, "", ""},
      {{"\"new york\" city", "quit"}, true, "", ""},
      {{"boston, ma", "\"boston, ma\""}, false, "1 BOSTON, MA\r\n", "1 BOSTON, MA"},
      {{"QUITE"}, false, "5 QUITE HALL\r\n", "5 QUITE HALL"},
      {{"  new york  "}, false, "3 NEW YORK\r\n4 NEW YORKER\r\n", "3 NEW YORK"},
      {{""}, false, "", "1 BOSTON, MA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("first line \"" + c.lines[0] + "\"");
    std::vector<std::string> groups = {"", ""};
    for (const std::string& line : c.lines) groups.push_back(Typed(line) + "{Enter}");
    // After the query come the search-complete pause, Enter on P-Print, Down to Q-Quit and Enter
    // to leave.
    if (!c.quits) groups.insert(groups.end(), {"", "{Enter}", "{Down}", "{Enter}"});
    const ScenarioResult result = RunVexwin({.dataFile = kQueryData, .groups = groups});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;

    const auto reads = result.Events("readline");
    ASSERT_EQ(reads.size(), c.lines.size());
    for (std::size_t i = 1; i < reads.size(); ++i) {
      // Each refused line is answered on the row below it, and read again on the next.
      EXPECT_TRUE(RedoMessageAt(*reads[i], 13 + 2 * static_cast<int>(i)));
      // For the second read, i is 1: the message stands on row 15 and the cursor waits at row 16,
      // column 1, no longer in the field.
      EXPECT_EQ(reads[i]->info.at("cursor"), nlohmann::json::array({14 + 2 * i, 1}));
    }
    EXPECT_EQ(result.printed, c.printed);
    const auto commands = CommandWaits(result);
    if (c.quits) {
      EXPECT_TRUE(commands.empty());
      EXPECT_EQ(result.Last().TextRow(3).substr(0, 20), "Checking Stability..");
    } else {
      // Stops the test before commands[0] is read from an empty list. That first wait comes before
      // any toolbox key, with the listing's top row at y 22.
      ASSERT_FALSE(commands.empty());
      EXPECT_EQ(ReadLettering(*commands[0], 22, 2), c.firstListed);
    }
  }
}

}  // namespace
}  // namespace vexa::finder_test
