// The finder's key screens as golden screens (tests/support/golden.h): the loading
// screen, the title's pause, the main screen with its prompt, a listing of 45
// matches (the 45th drawn over the 44th on the bottom row) and the closing screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/finder/finder_scenario.h"
#include "tests/support/golden.h"

namespace vexa::finder_test {
namespace {

// A data file of 45 exchanges in one city among others, in the shape of lum.dat.
std::string SpringfieldData() {
  std::vector<std::string> lines;
  for (int k = 1; k <= 45; ++k) {
    char line[64];
    std::snprintf(line, sizeof line, "SPFDMA%02dDS%d  413-%03d  SPRINGFIELD, MA", k, k % 3,
                  700 + k);
    lines.emplace_back(line);
    if (k % 5 == 0)
      lines.emplace_back("WRCSMA0" + std::to_string(k / 5) + "CG0  508-755  WORCESTER, MA");
  }
  return CrLfLines(lines);
}

TEST(FinderGoldenScreens, LoadingTitleMainScreenListingAndClosing) {
  // Waits: the loading pause, the title's pause, the prompt, the search-complete
  // pause, the command loop on P-Print, then on Q-Quit.
  const std::vector<std::string> groups = {"", "",       "",       "SPRINGFIELD{Enter}",
                                           "", "{Down}", "{Enter}"};
  const ScenarioResult result =
      RunVexwin({.dataFile = SpringfieldData(), .arguments = {}, .groups = groups});
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  ASSERT_EQ(result.snapshots.size(), 7u);
  const struct {
    std::size_t snapshot;
    const char* event;
    const char* golden;
  } screens[] = {
      {0, "pause", "finder/loading-screen"}, {1, "pause", "finder/title-pause"},
      {2, "readline", "finder/main-screen"}, {4, "waitkeytrap", "finder/listing-45-matches"},
      {6, "exit", "finder/closing-screen"},
  };
  for (const auto& screen : screens) {
    const Snapshot& snapshot = result.snapshots[screen.snapshot];
    EXPECT_EQ(snapshot.Event(), screen.event) << screen.golden;
    EXPECT_TRUE(MatchesGolden(snapshot, screen.golden));
  }
}

}  // namespace
}  // namespace vexa::finder_test
