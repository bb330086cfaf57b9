// A headless recording of vexwin (VEXA_RECORD) read back frame by frame against
// the snapshots of the same run: one picture from the loading screen's text to
// the listing's graphics and the closing text, every frame all of it as the
// screen then was, and every screen a wait showed (and the query as typed)
// shown for a readable time, at either speed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/gif_reader.h"
#include "tests/support/golden.h"
#include "tests/support/scenario.h"

namespace vexa::test {
namespace {

namespace fs = std::filesystem;

constexpr int kReadable = 100;  // hundredths of a second

// A snapshot's picture centred on black, as a recording of both screens shows it.
std::vector<std::uint8_t> Centred(const Snapshot& snapshot, int width, int height) {
  const DecodedPng png = DecodePng(ReadWholeFile(snapshot.png));
  std::vector<std::uint8_t> picture(static_cast<std::size_t>(width * height) * 3, 0);
  const int left = (width - png.width) / 2;
  const int top = (height - png.height) / 2;
  for (int y = 0; y < png.height; ++y) {
    std::copy_n(png.pixels.begin() + static_cast<std::ptrdiff_t>(y * png.width * 3), png.width * 3,
                picture.begin() + static_cast<std::ptrdiff_t>(((top + y) * width + left) * 3));
  }
  return picture;
}

// How long frame `at` and the ones after it that show the same are shown.
int ShownFor(const GifMovie& movie, std::size_t at) {
  int total = 0;
  for (std::size_t i = at;
       i < movie.frames.size() && movie.frames[i].shown == movie.frames[at].shown; ++i) {
    total += movie.frames[i].delay;
  }
  return total;
}

TEST(RecordingTest, EveryScreenOfTheRunIsShownWholeAndForAReadableTime) {
  for (const bool maxSpeed : {true, false}) {
    SCOPED_TRACE(maxSpeed ? "max speed" : "authentic speed");
    const fs::path folder = MakeTemporaryFolder("vexa-recording");
    fs::copy_file(VEXA_SAMPLE_DATA, folder / "lum.dat");
    Scenario scenario;
    scenario.program = VEXWIN_PATH;
    scenario.arguments = {"/NOINTRO"};
    scenario.workingDirectory = folder;
    scenario.maxSpeed = maxSpeed;
    // The README's run: search, let the notice go, print, mark Q-Quit, quit.
    scenario.keys = "{wait}{wait}BOSTON{Enter}{wait}{wait}{Enter}{wait}{Down}{wait}{Enter}";
    scenario.environment["VEXA_RECORD"] = (folder / "run.gif").string();
    const ScenarioResult result = RunScenario(scenario);
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    ASSERT_GE(result.snapshots.size(), 7u);

    const GifMovie movie = ReadGif(folder / "run.gif");
    ASSERT_EQ(movie.width, 720);
    ASSERT_EQ(movie.height, 480);
    for (std::size_t i = 0; i < movie.frames.size(); ++i) {
      EXPECT_EQ(movie.frames[i].undrawn, 0) << "frame " << i << " leaves some of the picture out";
    }
    // Each snapshot's screen, in order, each shown for a readable time; after the
    // prompt, the query as typed.
    std::size_t frame = 0;
    for (const Snapshot& snapshot : result.snapshots) {
      SCOPED_TRACE("snapshot " + snapshot.png.filename().string() + " (" + snapshot.Event() + ")");
      const std::vector<std::uint8_t> expected = Centred(snapshot, movie.width, movie.height);
      while (frame < movie.frames.size() && movie.frames[frame].shown != expected) ++frame;
      ASSERT_LT(frame, movie.frames.size()) << "no frame, from the one before on, shows it whole";
      EXPECT_GE(ShownFor(movie, frame), kReadable);
      if (snapshot.Event() == "readline") {
        std::size_t typed = frame;
        while (typed < movie.frames.size() && movie.frames[typed].shown == expected) ++typed;
        ASSERT_LT(typed, movie.frames.size());
        EXPECT_GE(ShownFor(movie, typed), kReadable) << "the query as typed";
      }
    }
    EXPECT_EQ(frame, movie.frames.size() - 1) << "the closing screen is the last frame";
  }
}

}  // namespace
}  // namespace vexa::test
