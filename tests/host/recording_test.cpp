// VEXA_RECORD headless: the recording follows the virtual clock where every wait
// lasts a second or more, holds a frame for each screen the program showed, and
// each frame is that screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/gif_reader.h"
#include "tests/support/scenario.h"

namespace vexa::test {
namespace {

constexpr double kTicksPerSecond = 1193182.0 / 65536.0;

// The RGB picture of a graphics snapshot: its attributes through its registers.
std::vector<std::uint8_t> SnapshotPicture(const Snapshot& snapshot) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(snapshot.attributes.size() * 3);
  for (const std::uint8_t attribute : snapshot.attributes) {
    for (int component = 0; component < 3; ++component) {
      const int value = snapshot.info.at("palette").at(attribute).at(component).get<int>();
      rgb.push_back(static_cast<std::uint8_t>((value << 2) | (value >> 4)));
    }
  }
  return rgb;
}

// The frame a player shows at `hundredths` from the start.
const GifFrame& FrameAt(const GifMovie& movie, double hundredths) {
  double start = 0;
  for (const GifFrame& frame : movie.frames) {
    if (hundredths < start + frame.delay) return frame;
    start += frame.delay;
  }
  return movie.frames.back();
}

TEST(RecordingTest, FollowsTheVirtualClockWithAFrameForEachScreenShown) {
  for (const bool maxSpeed : {true, false}) {
    SCOPED_TRACE(maxSpeed ? "max speed" : "authentic speed");
    Scenario scenario;
    scenario.program = HOST_PROBE_PATH;
    scenario.arguments = {"record"};
    scenario.maxSpeed = maxSpeed;
    const std::filesystem::path folder = MakeTemporaryFolder("vexa-record");
    scenario.environment["VEXA_RECORD"] = (folder / "run.gif").string();
    const ScenarioResult result = RunScenario(scenario);
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;

    const GifMovie movie = ReadGif(folder / "run.gif");
    EXPECT_EQ(movie.width, 640);
    EXPECT_EQ(movie.height, 480);
    EXPECT_TRUE(movie.loops);
    // The blank text screen of the start is never waited on: it is no frame. The
    // pause that changes nothing adds none; the filled screen drawn over before
    // any wait shows only at authentic speed, where filling it twice takes two
    // hundredths of a second.
    const std::size_t expectedFrames = maxSpeed ? 3 : 4;
    EXPECT_EQ(movie.frames.size(), expectedFrames);
    // Snapshots count whole ticks: at max speed the run ends on one, at authentic
    // speed within the tick after the last snapshot's count.
    const double runStart = static_cast<double>(result.Last().Ticks()) / kTicksPerSecond * 100;
    const double runEnd = maxSpeed ? runStart : runStart + 100 / kTicksPerSecond;
    EXPECT_GE(static_cast<double>(movie.TotalDelay()), runStart - 2);
    EXPECT_LE(static_cast<double>(movie.TotalDelay()), runEnd + 2);

    // At each pause the frame shown is the screen the snapshot holds.
    for (const Snapshot* pause : result.Events("pause")) {
      // (Within the pause: it lasts 36 ticks from within the tick it began in.)
      const double at = static_cast<double>(pause->Ticks() + 1) / kTicksPerSecond * 100;
      EXPECT_EQ(FrameAt(movie, at).shown, SnapshotPicture(*pause)) << "at " << at;
    }
  }
}

TEST(RecordingTest, AFileThatCannotBeMadeIsRefusedBeforeTheProgramStarts) {
  Scenario scenario;
  scenario.program = HOST_PROBE_PATH;
  scenario.arguments = {"record"};
  scenario.environment["VEXA_RECORD"] = "/dev/null/run.gif";
  const ScenarioResult result = RunScenario(scenario);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardError, "host_probe: cannot record /dev/null/run.gif: Not a directory\n");
  EXPECT_TRUE(result.snapshots.empty());
}

}  // namespace
}  // namespace vexa::test
