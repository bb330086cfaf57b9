// The search pass and its listing: the layout around the bottom row, the rules
// of the data file, a missing file and a line too long for the screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/finder/finder_scenario.h"

namespace vexa::finder_test {
namespace {

using namespace std::string_literals;

// Long enough to run under the notice window, short of the toolbox.
std::string MatchLine(int k) {
  char number[16];
  std::snprintf(number, sizeof number, "M%02d", k);
  return number + " SWITCH TESTLINE PREFIX 555-0100 CITY OF EXAMPLE, ONE TWO THREE"s;
}

TEST(Listing, BottomRowTakesEveryMatchFromThe44thOn) {
  for (const int matches : {43, 44, 45}) {
    SCOPED_TRACE(std::to_string(matches) + " matches");
    std::vector<std::string> lines;
    for (int k = 1; k <= matches; ++k) {
      lines.push_back(k == 45 ? "M45 SHORT" : MatchLine(k));
      lines.push_back("NO HIT HERE");
    }
    std::vector<std::string> groups = SearchGroups("M");
    groups.insert(groups.end(), {"{Down}", "{Enter}"});
    const ScenarioResult result = RunVexwin({.dataFile = CrLfLines(lines), .groups = groups});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;

    const auto complete = result.Events("pause");
    ASSERT_EQ(complete.size(), 2u);
    EXPECT_EQ(complete[1]->info.at("seconds"), 2);
    EXPECT_EQ(ReadLettering(*complete[1], 178, 240), "  SEARCH COMPLETE.");

    // After the notice the list is whole again.
    const Snapshot& list = *CommandWaits(result).at(0);
    for (int k = 1; k <= 43; ++k) {
      EXPECT_EQ(ReadLettering(list, 22 + 10 * (k - 1), 2), MatchLine(k)) << "match " << k;
    }
    // A shorter 45th leaves the tail of the 44th beside it.
    const std::string bottom = matches == 43   ? ""
                               : matches == 44 ? MatchLine(44)
                                               : "M45 SHORT" + MatchLine(44).substr(9);
    EXPECT_EQ(ReadLettering(list, 452, 2), bottom);
    EXPECT_EQ(ReadLettering(list, 462, 2), "");
  }
}

TEST(Listing, KeepsToTheBottomRowPastAnyMatchCount) {
  // More matches than a 16-bit count holds: the last one still lands on the bottom row.
  std::string data;
  for (int k = 1; k <= 33000; ++k) {
    data += 'L';
    data += std::to_string(k);
    data += "\r\n";
  }
  std::vector<std::string> groups = SearchGroups("");
  groups.insert(groups.end(), {"{Down}", "{Enter}"});
  const ScenarioResult result = RunVexwin({.dataFile = data, .groups = groups});
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  const Snapshot& list = *CommandWaits(result).at(0);
  EXPECT_EQ(ReadLettering(list, 22, 2), "L1");
  EXPECT_EQ(ReadLettering(list, 442, 2), "L43");
  EXPECT_EQ(ReadLettering(list, 452, 2), "L33000");
}

TEST(Listing, LongLineShowsWhatFitsAndTheSearchGoesOn) {
  std::string longLine = "AX";
  while (longLine.size() < 150) longLine += " 0123456789";
  longLine.resize(150);
  std::vector<std::string> groups = SearchGroups("X");
  groups.insert(groups.end(), {"{Enter}", "{Down}", "{Enter}"});
  const ScenarioResult result =
      RunVexwin({.dataFile = CrLfLines({longLine, "BX SHORT"}), .groups = groups});
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  const Snapshot& list = *CommandWaits(result).at(0);
  EXPECT_EQ(ReadLettering(list, 22, 2), longLine.substr(0, 105));
  EXPECT_EQ(ReadLettering(list, 32, 2), "BX SHORT");
  // The printer still gets the whole line, on 80-character printer lines.
  EXPECT_EQ(result.printed, CrLfLines({longLine.substr(0, 80), longLine.substr(80), "BX SHORT"}));
}

TEST(DataFile, LinesAsTheFileRulesReadThem) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string name;
    std::vector<std::string> listed;  // the listing's rows from the top, as read back
    std::string printed;
  };
  const Case cases[] = {
      {"CR LF", "AX1\r\nAX2\r\n", "lum.dat", {"AX1", "AX2"}, "AX1\r\nAX2\r\n"},
      // A line feed alone ends nothing: the whole file is one line, its line feeds
      // drawn as nothing (their slots untouched) and printed as they are.
      {"LF only", "AX1\nAX2\n", "lum.dat", {"AX1"}, "AX1\nAX2\n\r\n"},
      {"Ctrl-Z", "AX1\r\nAX2\x1A\r\nAX3\r\n", "lum.dat", {"AX1", "AX2"}, "AX1\r\nAX2\r\n"},
      {"NUL", "A\0X1\r\nAX\0002\r\n"s, "lum.dat", {"AX1", "AX2"}, "AX1\r\nAX2\r\n"},
      {"unterminated", "AX1\r\nAX2", "lum.dat", {"AX1", "AX2"}, "AX1\r\nAX2\r\n"},
      {"empty lines", "\r\n\r\nAX1\r\n\r\n", "lum.dat", {"AX1"}, "AX1\r\n"},
      {"empty file", "", "lum.dat", {}, ""},
      {"upper-case name", "AX1\r\n", "LUM.DAT", {"AX1"}, "AX1\r\n"},
      {"lower case never matches", "ax1\r\nAX2\r\n", "lum.dat", {"AX2"}, "AX2\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> groups = SearchGroups("x");
    groups.insert(groups.end(), {"{Enter}", "{Down}", "{Enter}"});
    const ScenarioResult result =
        RunVexwin({.dataFile = c.bytes, .dataFileName = c.name, .groups = groups});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    const Snapshot& list = *CommandWaits(result).at(0);
    for (std::size_t k = 0; k <= c.listed.size(); ++k) {
      const std::string want = k < c.listed.size() ? c.listed[k] : "";
      EXPECT_EQ(ReadLettering(list, 22 + 10 * static_cast<int>(k), 2), want) << "row " << k;
    }
    EXPECT_EQ(result.printed, c.printed);
  }
}

TEST(DataFile, MissingOrUnopenableEndsTheProgram) {
  struct Case {
    const char* what;
    bool makeDirectory;
    const char* message;
  };
  // A missing file is refused naming the folder it was looked for in, and what to do.
  const Case cases[] = {
      {"missing", false,
       "vexwin: cannot open lum.dat: No such file or directory in FOLDER (start the program in "
       "the folder that holds lum.dat)\n"},
      {"a directory", true, "vexwin: cannot open lum.dat: Is a directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::Scenario scenario;
    scenario.program = VEXWIN_PATH;
    scenario.arguments = {"/NOINTRO"};
    scenario.keys = Keys(SearchGroups("X"));
    scenario.workingDirectory = test::MakeTemporaryFolder("vexwin-data");
    if (c.makeDirectory) std::filesystem::create_directory(scenario.workingDirectory / "lum.dat");
    const ScenarioResult result = test::RunScenario(scenario);
    EXPECT_EQ(result.exitStatus, 1);
    std::string message = c.message;
    if (const std::size_t at = message.find("FOLDER"); at != std::string::npos) {
      message.replace(at, 6, scenario.workingDirectory.string());
    }
    EXPECT_EQ(result.standardError, message);
    EXPECT_EQ(result.Last().Event(), "failure");
    EXPECT_EQ(result.Events("pause").size(), 1u);  // never reached the end of the search
  }
}

}  // namespace
}  // namespace vexa::finder_test
