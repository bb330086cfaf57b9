// The real vexdemo, run headless: its pauses, colour registers and pixels at each
// pause, a key script that cuts pauses short, the end on the text screen, and the
// durations of its unpaced steps at the authentic speed.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/golden.h"
#include "tests/support/scenario.h"

namespace vexa::test {
namespace {

// The pauses in the order the demo makes them.
enum PauseIndex {
  kFirstLineLettered,
  kSecondLineLettered,
  kSecondLineSwept,
  kInformationPage1,
  kInformationPage2,
  kInformationPage3,
  kOverlapBoxes,
  kInformationInFront,
  kOverlapInFront,
  kMoveWindow,
  kWindowDropped,
  kPopupMenu,
  kScreenRestored,
  kStylesFirstPair,
  kStylesSecondPair,
  kAfterRamps,
  kCreditsPage1,
  kCreditsPage1Faded,
  kCreditsPage2,
  kCreditsPage2Faded,
  kCreditsPage3,
  kPauseCount
};

// The golden screen of each pause, under tests/golden/demo.
constexpr std::array<const char*, kPauseCount> kPauseGoldens = {
    "01-first-line-lettered", "02-second-line-lettered", "03-second-line-swept",
    "04-information-page-1",  "05-information-page-2",   "06-information-page-3",
    "07-overlap-boxes",       "08-information-in-front", "09-overlap-in-front",
    "10-move-window",         "11-window-dropped",       "12-popup-menu",
    "13-screen-restored",     "14-styles-first-pair",    "15-styles-second-pair",
    "16-after-ramps",         "17-credits-page-1",       "18-credits-page-1-faded",
    "19-credits-page-2",      "20-credits-page-2-faded", "21-credits-page-3"};

constexpr std::array<int, kPauseCount> kPauseSeconds = {1, 1, 1,                       //
                                                        4, 4, 4, 1, 2, 2, 2, 3, 3, 3,  //
                                                        2, 2, 2,                       //
                                                        2, 1, 2, 1, 2};

// Clock ticks of a pause: 18 n + round(n / 5).
int TicksOfPause(int seconds) {
  switch (seconds) {
    case 1:
      return 18;
    case 2:
      return 36;
    case 3:
      return 55;
    case 4:
      return 73;
  }
  ADD_FAILURE() << "no pause of " << seconds << " s in the demo";
  return 0;
}

double SecondsOfTicks(std::int64_t ticks) {
  return static_cast<double>(ticks) * 65536 / 1193182;
}

ScenarioResult Run(const std::string& keys, bool maxSpeed) {
  Scenario scenario;
  scenario.program = VEXDEMO_PATH;
  scenario.keys = keys;
  scenario.maxSpeed = maxSpeed;
  return RunScenario(scenario);
}

// The three runs the tests look at, each made once.
const ScenarioResult& UncutRun() {
  static const ScenarioResult run = Run("", true);
  return run;
}

// Group 0 is typed ahead at start; group n is pressed as pause n begins. Pauses
// with an even number get a key, the others none, though the keys of the pause
// before them are still queued: only a key pressed while a pause runs ends it.
std::string AlternateKeyScript() {
  const std::vector<std::string> keys = {"a",     "{Enter}",  "{Esc}", "{F1}",        "{Up}",
                                         "{Kp8}", "{Ctrl+X}", " ",     "{Shift+Tab}", "{KpEnter}"};
  std::string script = "x";
  for (int pause = 1; pause <= kPauseCount; ++pause) {
    script += "{wait}";
    if (pause % 2 == 0) script += keys[static_cast<std::size_t>(pause / 2) % keys.size()];
  }
  return script;
}

bool CutByAlternateScript(int pauseIndex) {
  return (pauseIndex + 1) % 2 == 0;
}

const ScenarioResult& KeyedRun() {
  static const ScenarioResult run = Run(AlternateKeyScript(), true);
  return run;
}

const ScenarioResult& AuthenticRun() {
  static const ScenarioResult run = Run("", false);
  return run;
}

std::vector<const Snapshot*> Pauses(const ScenarioResult& result) {
  return result.Events("pause");
}

// Runs with a fault in the sequence of waits would make every later check meaningless.
void RequireTheWholeSequence(const ScenarioResult& result) {
  ASSERT_EQ(result.snapshots.size(), std::size_t{kPauseCount + 1}) << result.standardError;
  ASSERT_EQ(Pauses(result).size(), std::size_t{kPauseCount});
  ASSERT_EQ(result.Last().Event(), "exit");
}

TEST(DemoRun, MakesItsPausesInOrderWithTheirLengths) {
  const ScenarioResult& run = UncutRun();
  ASSERT_NO_FATAL_FAILURE(RequireTheWholeSequence(run));
  int totalSeconds = 0;
  std::int64_t expectedTicks = 0;
  for (int i = 0; i < kPauseCount; ++i) {
    const Snapshot& pause = run.snapshots[i];
    EXPECT_EQ(pause.Event(), "pause") << "wait " << i;
    EXPECT_EQ(pause.info.at("seconds").get<int>(), kPauseSeconds[i]) << "pause " << i;
    // At VEXA_SPEED=max drawing takes no time: the clock moves by the pauses alone.
    EXPECT_EQ(pause.Ticks(), expectedTicks) << "pause " << i;
    expectedTicks += TicksOfPause(kPauseSeconds[i]);
    totalSeconds += kPauseSeconds[i];
  }
  EXPECT_EQ(totalSeconds, 45);
  EXPECT_EQ(run.Last().Ticks(), expectedTicks);
  EXPECT_EQ(expectedTicks, 816);
}

using Palette = std::array<std::array<int, 3>, 16>;

Palette DefaultsWith(std::initializer_list<std::pair<int, std::array<int, 3>>> changed) {
  Palette palette = {{{0, 0, 0},
                      {0, 0, 42},
                      {0, 42, 0},
                      {0, 42, 42},
                      {42, 0, 0},
                      {42, 0, 42},
                      {42, 21, 0},
                      {42, 42, 42},
                      {21, 21, 21},
                      {21, 21, 63},
                      {21, 63, 21},
                      {21, 63, 63},
                      {63, 21, 21},
                      {63, 21, 63},
                      {63, 63, 21},
                      {63, 63, 63}}};
  for (const auto& [attribute, color] : changed)
    palette[static_cast<std::size_t>(attribute)] = color;
  return palette;
}

Palette PaletteOf(const Snapshot& snapshot) {
  return snapshot.info.at("palette").get<Palette>();
}

TEST(DemoRun, HoldsTheColourRegistersEachSceneLeaves) {
  // The panel faded in, the lettering dark on bright red tiles.
  const Palette lettering = DefaultsWith(
      {{11, {0, 0, 60}}, {3, {0, 0, 30}}, {1, {0, 0, 15}}, {6, {60, 0, 0}}, {14, {1, 0, 0}}});
  // After the red pulse, black is left at red 1.
  const Palette windows = DefaultsWith({{0, {1, 0, 0}}});
  // The pop-up menu's lettering colours stay.
  const Palette afterMenu = DefaultsWith({{0, {1, 0, 0}}, {6, {42, 42, 42}}, {14, {0, 0, 0}}});
  const Palette ramped = DefaultsWith({{7, {60, 0, 0}}, {15, {0, 60, 0}}, {0, {0, 0, 60}}});
  const Palette pageShown = DefaultsWith({{6, {60, 60, 60}}});
  const Palette pageFaded = DefaultsWith({{6, {1, 1, 1}}});
  struct Expected {
    int first;
    int last;
    Palette palette;
    int textColor;  // -1: not fixed
  };
  const Expected expectations[] = {
      {kFirstLineLettered, kSecondLineSwept, lettering, -1},
      {kInformationPage1, kWindowDropped, windows, 15},
      {kPopupMenu, kStylesSecondPair, afterMenu, 10},
      {kAfterRamps, kAfterRamps, ramped, 10},
      {kCreditsPage1, kCreditsPage1, pageShown, 6},
      {kCreditsPage1Faded, kCreditsPage1Faded, pageFaded, 6},
      {kCreditsPage2, kCreditsPage2, pageShown, 6},
      {kCreditsPage2Faded, kCreditsPage2Faded, pageFaded, 6},
      {kCreditsPage3, kCreditsPage3, pageShown, 6},
  };
  const ScenarioResult& run = UncutRun();
  ASSERT_NO_FATAL_FAILURE(RequireTheWholeSequence(run));
  int checked = 0;
  for (const Expected& expected : expectations) {
    for (int i = expected.first; i <= expected.last; ++i, ++checked) {
      EXPECT_EQ(PaletteOf(run.snapshots[i]), expected.palette) << "pause " << i;
      if (expected.textColor >= 0) {
        EXPECT_EQ(run.snapshots[i].info.at("text_color").get<int>(), expected.textColor)
            << "pause " << i;
      }
    }
  }
  EXPECT_EQ(checked, kPauseCount);
  EXPECT_EQ(PaletteOf(run.Last()), DefaultsWith({}));
}

// Every pause screen, pixel for pixel and with its registers, text colour, cursor
// and ticks, is its golden screen.
TEST(DemoRun, ShowsTheGoldenScreenAtEachPause) {
  const ScenarioResult& run = UncutRun();
  ASSERT_NO_FATAL_FAILURE(RequireTheWholeSequence(run));
  for (int i = 0; i < kPauseCount; ++i) {
    EXPECT_TRUE(MatchesGolden(run.snapshots[i], std::string("demo/") + kPauseGoldens[i]));
  }
}

TEST(DemoRun, EndsOnABlankTextScreenWithStatus0) {
  const ScenarioResult& run = UncutRun();
  EXPECT_EQ(run.exitStatus, 0);
  ASSERT_FALSE(run.snapshots.empty());
  const Snapshot& last = run.Last();
  EXPECT_EQ(last.Event(), "exit");
  EXPECT_EQ(last.info.at("exit_status").get<int>(), 0);
  ASSERT_FALSE(last.Graphics());
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(last.TextRow(row), std::string(80, ' ')) << row;
  // A blank closing screen leaves nothing in the terminal.
  EXPECT_EQ(run.standardOutput, "");
  EXPECT_EQ(run.standardError, "");
}

TEST(DemoRun, KeysCutOnlyThePauseRunningAndChangeNoDrawing) {
  const ScenarioResult& uncut = UncutRun();
  const ScenarioResult& keyed = KeyedRun();
  ASSERT_NO_FATAL_FAILURE(RequireTheWholeSequence(uncut));
  ASSERT_NO_FATAL_FAILURE(RequireTheWholeSequence(keyed));
  EXPECT_EQ(keyed.exitStatus, 0);
  std::int64_t expectedTicks = 0;
  for (std::size_t i = 0; i < keyed.snapshots.size(); ++i) {
    const Snapshot& cut = keyed.snapshots[i];
    const Snapshot& full = uncut.snapshots[i];
    EXPECT_EQ(cut.Ticks(), expectedTicks) << "wait " << i;
    if (i < kPauseCount && !CutByAlternateScript(static_cast<int>(i))) {
      expectedTicks += TicksOfPause(kPauseSeconds[i]);
    }
    EXPECT_EQ(cut.info.at("event"), full.info.at("event")) << "wait " << i;
    EXPECT_EQ(cut.info.value("seconds", 0), full.info.value("seconds", 0)) << "wait " << i;
    EXPECT_EQ(cut.info.at("palette"), full.info.at("palette")) << "wait " << i;
    EXPECT_EQ(cut.info.at("text_color"), full.info.at("text_color")) << "wait " << i;
    EXPECT_TRUE(cut.attributes == full.attributes) << "wait " << i << ": the drawing differs";
  }
  EXPECT_EQ(keyed.Last().info.at("text"), uncut.Last().info.at("text"));
}

// At the authentic speed the drawing costs emulated time, which shows in the ticks
// between pauses. A few of the steps share their stretch with others:
//   - before the first pause, the panel fade-in (105 register loads that change a
//     register) precedes the first cross-fade;
//   - between the first two pauses, the first sweep precedes the second cross-fade;
//   - the ramps follow the 225 random loads and the 16 loads of the defaults.
// The credits' fade-out is 60 register loads alone and so gives the cost of one;
// the first sweep is the second one's work scaled by its beams, 1330 to 1390.
TEST(DemoRun, TakesItsUnpacedStepsTheirTimeAtTheAuthenticSpeed) {
  const ScenarioResult& run = AuthenticRun();
  ASSERT_NO_FATAL_FAILURE(RequireTheWholeSequence(run));
  EXPECT_EQ(run.exitStatus, 0);
  // Seconds of drawing between wait `after` and the next, its pause taken off.
  const auto drawingAfter = [&run](int after) {
    const std::int64_t start = after < 0 ? 0 : run.snapshots[after].Ticks();
    const int paused = after < 0 ? 0 : TicksOfPause(kPauseSeconds[after]);
    return SecondsOfTicks(run.snapshots[after + 1].Ticks() - start - paused);
  };
  const double perLoad = drawingAfter(kCreditsPage1) / 60;
  const double secondSweep = drawingAfter(kSecondLineLettered);
  const double firstSweep = secondSweep * 1330 / 1390;

  struct Step {
    const char* name;
    double seconds;
    double atLeast;
    double atMost;
  };
  const Step steps[] = {
      {"cross-fade of line 1", drawingAfter(-1) - 105 * perLoad, 0.5, 1.5},
      {"cross-fade of line 2", drawingAfter(kFirstLineLettered) - firstSweep, 0.5, 1.5},
      {"sweep of line 1", firstSweep, 1.5, 4},
      {"sweep of line 2", secondSweep, 1.5, 4},
      {"drag", drawingAfter(kMoveWindow), 0.5, 1.5},
      {"each ramp", (drawingAfter(kStylesSecondPair) - (225 + 16) * perLoad) / 3, 0.3, 1},
      {"credits fade-in 1", drawingAfter(kAfterRamps), 0.3, 1},
      {"credits fade-out 1", drawingAfter(kCreditsPage1), 0.3, 1},
      {"credits fade-in 2", drawingAfter(kCreditsPage1Faded), 0.3, 1},
      {"credits fade-out 2", drawingAfter(kCreditsPage2), 0.3, 1},
      {"credits fade-in 3", drawingAfter(kCreditsPage2Faded), 0.3, 1},
      {"credits fade-out 3", drawingAfter(kCreditsPage3), 0.3, 1},
  };
  for (const Step& step : steps) {
    RecordProperty(step.name, std::to_string(step.seconds));
    EXPECT_GE(step.seconds, step.atLeast) << step.name;
    EXPECT_LE(step.seconds, step.atMost) << step.name;
  }
}

}  // namespace
}  // namespace vexa::test
