// VEXA_TRANSCRIPT as a script uses it: the finder searched headless, its listing
// read from the transcript, against grep of the same file under the finder's
// rules (a line is listed when it holds the query anywhere; the screen shows its
// first 105 characters, and no trailing blanks).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/finder/finder_scenario.h"

namespace vexa::finder_test {
namespace {

// The lines of `text` (ended by line feeds).
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What grep finds of `query` in the data file, each line as the listing shows it.
std::vector<std::string> GrepListing(const std::filesystem::path& data, const std::string& query) {
  const std::string command = "LC_ALL=C grep -F -e '" + query + "' '" + data.string() + "'";
  FILE* grep = popen(command.c_str(), "r");
  std::string found;
  char buffer[65536];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, grep)) > 0;) {
    found.append(buffer, got);
  }
  EXPECT_EQ(pclose(grep), 0) << command;
  std::vector<std::string> lines;
  for (std::string line : SplitLines(found)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = line.substr(0, 105);
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
  }
  return lines;
}

// The listing in a transcript: the lines between the search's two notices.
std::vector<std::string> TranscriptListing(const std::vector<std::string>& transcript) {
  std::vector<std::string> listing;
  bool listed = false;
  for (const std::string& line : transcript) {
    if (line == "     Searching..") {
      listed = true;
    } else if (line == "  Search Complete.") {
      return listing;
    } else if (listed) {
      listing.push_back(line);
    }
  }
  ADD_FAILURE() << "no listing between the notices";
  return listing;
}

// Records around the matches that a careless search would also take or drop:
// the query in lower case or split, at the start of a line (listed but never
// printed), at its end, twice, beyond the 105 characters the screen shows, with
// trailing blanks, and identical matches one after another on the bottom row.
std::string BostonData(int matches) {
  std::string data;
  const auto line = [&data](const std::string& text) { data += text + "\r\n"; };
  int listed = 0;
  for (int k = 0; listed < matches; ++k) {
    char number[32];
    std::snprintf(number, sizeof number, "%04d", k % 10000);
    line(std::string("SPFDMA01DS1  413-") + number + "  SPRINGFIELD, MA");
    line(std::string("BSTNMA01CG1  617-") + number + "  boston, ma");
    line("BOSTO N  " + std::string(number));
    switch (k % 6) {
      case 0:
        line(std::string("BSTNMA01CG1  617-") + number + "  BOSTON, MA");
        break;
      case 1:
        line("BOSTON HARBOR " + std::string(number));
        break;
      case 2:
        line(std::string("NWBSNH01CG1  603-") + number + "  NEW BOSTON, NH BOSTON");
        break;
      case 3:
        line(std::string(110, '-') + " BOSTON " + number);
        break;
      case 4:
        line(std::string("ESBSMA01DS0  617-") + number + "  EAST BOSTON, MA    ");
        break;
      case 5:
        line("BSTNMA07DS1  857-654  BOSTON, MA");
        if (listed + 1 < matches) {
          line("BSTNMA07DS1  857-654  BOSTON, MA");
          ++listed;
        }
        break;
    }
    ++listed;
  }
  return data;
}

// At max speed nothing paces the run between its waits: a long listing passes
// through the log's room many times over before the next wait.
TEST(Transcript, HoldsEveryListedLineAsGrepFindsIt) {
  const struct {
    int matches;
    bool maxSpeed;
  } cases[] = {{50, false}, {5000, false}, {5000, true}};
  for (const auto& [matches, maxSpeed] : cases) {
    SCOPED_TRACE(std::to_string(matches) + " matches" + (maxSpeed ? " at max speed" : ""));
    test::Scenario scenario;
    scenario.program = VEXWIN_PATH;
    scenario.arguments = {"/NOINTRO"};
    std::vector<std::string> groups = SearchGroups("BOSTON");
    groups.insert(groups.end(), {"{Down}", "{Enter}"});
    scenario.keys = Keys(groups);
    scenario.maxSpeed = maxSpeed;
    scenario.workingDirectory = test::MakeTemporaryFolder("vexwin-transcript");
    const std::filesystem::path data = scenario.workingDirectory / "lum.dat";
    std::ofstream(data, std::ios::binary) << BostonData(matches);
    scenario.environment["VEXA_TRANSCRIPT"] = "-";
    const ScenarioResult result = test::RunScenario(scenario);
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardError, "");

    const std::vector<std::string> expected = GrepListing(data, "BOSTON");
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(matches));
    const std::vector<std::string> transcript = SplitLines(result.standardOutput);
    EXPECT_EQ(TranscriptListing(transcript), expected);
    // The query as typed, before the listing; the closing screen, once, at the end.
    EXPECT_NE(std::find(transcript.begin(), transcript.end(), "BOSTON"), transcript.end());
    ASSERT_FALSE(transcript.empty());
    EXPECT_EQ(transcript.back(), "Shutting Down..");
    EXPECT_EQ(std::count(transcript.begin(), transcript.end(), "Shutting Down.."), 1);
  }
}

}  // namespace
}  // namespace vexa::finder_test
