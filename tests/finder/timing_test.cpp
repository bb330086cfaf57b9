// Durations at the authentic speed, measured on the virtual clock of the snapshots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/finder/finder_scenario.h"

namespace vexa::finder_test {
namespace {

double Seconds(std::int64_t ticks) {
  return static_cast<double>(ticks) / kTicksPerSecond;
}

TEST(Timing, AnimationsAndAThousandMatchListingAtTheAuthenticSpeed) {
  std::vector<std::string> lines;
  for (int k = 1; k <= 1000; ++k) lines.push_back("BOSTON MA 617-" + std::to_string(100 + k));
  lines.push_back("NEW YORK NY 212-555");
  // Loading pause, title pause, the query, the search-complete pause, then
  // New Search for a second main screen, and QUIT.
  const std::vector<std::string> groups = {"",       "",       "",        "BOSTON{Enter}", "",
                                           "{Down}", "{Down}", "{Enter}", "QUIT{Enter}"};
  const ScenarioResult result = RunVexwin(
      {.dataFile = CrLfLines(lines), .arguments = {}, .groups = groups, .maxSpeed = false});
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  const auto& s = result.snapshots;
  ASSERT_EQ(s.size(), 9u);
  const Snapshot& loadingPause = s[0];
  const Snapshot& titlePause = s[1];
  const Snapshot& firstPrompt = s[2];
  const Snapshot& searchComplete = s[3];
  const Snapshot& newSearchEnter = s[6];
  const Snapshot& secondPrompt = s[7];
  ASSERT_EQ(firstPrompt.Event(), "readline");
  ASSERT_EQ(searchComplete.Event(), "pause");
  ASSERT_EQ(secondPrompt.Event(), "readline");

  // Nearly all of the loading screen's time is its echo of the 2602 panel words.
  const double loading = Seconds(loadingPause.Ticks());
  // From the end of the loading pause (55 ticks) to the title's pause: the mode
  // switch, the fade-in, and the few puts of the chips and the title line.
  const double fadeIn = Seconds(titlePause.Ticks() - loadingPause.Ticks() - 55);
  // From the end of the title's pause (36 ticks) to the prompt, less what one
  // main screen costs (measured after New Search).
  const double mainScreen = Seconds(secondPrompt.Ticks() - newSearchEnter.Ticks());
  const double curtain = Seconds(firstPrompt.Ticks() - titlePause.Ticks() - 36) - mainScreen;
  // From the query to the search-complete notice: the whole search of 1000 matches.
  const double listing = Seconds(searchComplete.Ticks() - firstPrompt.Ticks());

  RecordProperty("loading_seconds", std::to_string(loading));
  RecordProperty("fade_in_seconds", std::to_string(fadeIn));
  RecordProperty("curtain_seconds", std::to_string(curtain));
  RecordProperty("listing_seconds", std::to_string(listing));
  EXPECT_GE(loading, 0.5);
  EXPECT_LE(loading, 2.0);
  EXPECT_GE(fadeIn, 0.5);
  EXPECT_LE(fadeIn, 1.5);
  EXPECT_GE(curtain, 1.5);
  EXPECT_LE(curtain, 3.0);
  EXPECT_LT(listing, 1.0);
}

}  // namespace
}  // namespace vexa::finder_test
