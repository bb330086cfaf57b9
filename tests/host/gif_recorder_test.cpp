// The GIF recorder on its own, shown machines made here: the picture keeps one
// size for the whole recording and every frame shows all of it as it should be
// (no strip of the other screen, nothing left undrawn); a screen a wait showed
// is shown for a second at least; the file takes its name only when it
// is complete, and a recording that fails leaves nothing behind.
#include "host/gif_recorder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "machine/clock.h"
#include "machine/failure.h"
#include "machine/render.h"
#include "tests/support/gif_reader.h"
#include "tests/support/scenario.h"

namespace vexa::test {
namespace {

namespace fs = std::filesystem;

// The machine clock at `hundredths` of a second.
constexpr std::int64_t At(std::int64_t hundredths) {
  return (hundredths * kUnitsPerSecond + 99) / 100;
}

// A screen to show: the text screen with a word in it, or the graphics screen
// with a box of one colour.
struct Screen {
  bool graphics = false;
  std::uint8_t colour = 0;
};

std::unique_ptr<Machine> Showing(const Screen& screen) {
  auto machine = std::make_unique<Machine>(PoweredOnMachine());
  if (screen.graphics) {
    machine->mode = ScreenMode::kGraphics;
    machine->registers = DefaultColors();
    for (int y = 100; y < 200; ++y) {
      for (int x = 50 + screen.colour * 20; x < 300; ++x) {
        machine->graphics.pixels[static_cast<std::size_t>(y * kScreenWidth + x)] = screen.colour;
      }
    }
  } else {
    const std::string word = "SCREEN " + std::to_string(screen.colour);
    for (std::size_t i = 0; i < word.size(); ++i) {
      machine->text.cells[CellIndex(screen.colour % kTextRows, static_cast<int>(i))].character =
          static_cast<std::uint8_t>(word[i]);
    }
  }
  return machine;
}

// What a player must show for `screen` on a picture of width x height: the
// screen centred, black around it.
std::vector<std::uint8_t> Expected(const Screen& screen, int width, int height) {
  RgbImage image;
  RenderScreen(*Showing(screen), image);
  std::vector<std::uint8_t> picture(static_cast<std::size_t>(width * height) * 3, 0);
  const int left = (width - image.width) / 2;
  const int top = (height - image.height) / 2;
  for (int y = 0; y < image.height; ++y) {
    std::copy_n(image.pixels.begin() + static_cast<std::ptrdiff_t>(y * image.width * 3),
                image.width * 3,
                picture.begin() + static_cast<std::ptrdiff_t>(((top + y) * width + left) * 3));
  }
  return picture;
}

fs::path Folder() {
  return MakeTemporaryFolder("vexa-gif-recorder");
}

std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Records `screens`, each for `hundredths`, and reads the recording back.
GifMovie Record(const std::vector<Screen>& screens, int hundredths) {
  const fs::path file = Folder() / "run.gif";
  std::int64_t at = 0;
  GifRecorder recorder(file, *Showing(screens.front()), at);
  for (std::size_t i = 1; i < screens.size(); ++i) {
    at += hundredths;
    recorder.Sample(*Showing(screens[i]), At(at));
  }
  recorder.Finish(At(at + hundredths));
  return ReadGif(file);
}

TEST(GifRecorderTest, EveryFrameShowsTheWholePictureAsItShouldBe) {
  const Screen text1{false, 1}, text2{false, 2}, box1{true, 1}, box2{true, 2}, box3{true, 3};
  const struct {
    const char* name;
    std::vector<Screen> screens;
    int width;
    int height;
  } cases[] = {
      // The picture grows when the other screen first appears, with frames of the
      // first screen already written.
      {"graphics, then text, then graphics", {box1, box2, text1, text2, box3}, 720, 480},
      {"text, then graphics, then text", {text1, text2, box1, box2, text1}, 720, 480},
      {"one switch at the first change", {text1, box1}, 720, 480},
      {"graphics only", {box1, box2, box3}, 640, 480},
      {"text only", {text1, text2}, 720, 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const GifMovie movie = Record(c.screens, 30);
    EXPECT_EQ(movie.width, c.width);
    EXPECT_EQ(movie.height, c.height);
    ASSERT_EQ(movie.frames.size(), c.screens.size());
    for (std::size_t i = 0; i < movie.frames.size(); ++i) {
      SCOPED_TRACE("frame " + std::to_string(i));
      const GifFrame& frame = movie.frames[i];
      EXPECT_EQ(frame.delay, 30);
      EXPECT_EQ(frame.undrawn, 0);
      EXPECT_TRUE(frame.shown == Expected(c.screens[i], c.width, c.height))
          << "the frame is not the screen centred on black";
    }
  }
}

TEST(GifRecorderTest, AScreenThatGoesByInAnInstantIsNoPartOfThePicture) {
  // The text screen is replaced within a hundredth: the recording is graphics only.
  const fs::path file = Folder() / "run.gif";
  GifRecorder recorder(file, *Showing({false, 1}), 0);
  recorder.Sample(*Showing({true, 1}), At(1) / 2);
  recorder.Sample(*Showing({true, 2}), At(50));
  recorder.Finish(At(100));
  const GifMovie movie = ReadGif(file);
  EXPECT_EQ(movie.width, 640);
  EXPECT_EQ(movie.height, 480);
  ASSERT_EQ(movie.frames.size(), 2u);
  EXPECT_TRUE(movie.frames[0].shown == Expected({true, 1}, 640, 480));
  EXPECT_EQ(movie.frames[0].undrawn, 0);
}

// Each step shows a screen at a time (hundredths), held or not; the delays are
// those of the frames written.
TEST(GifRecorderTest, AScreenAWaitShowedIsShownForASecondAtLeast) {
  struct Step {
    std::uint8_t colour;
    int at;
    bool held;
  };
  const struct {
    const char* name;
    std::vector<Step> steps;  // the first is the screen as the recording starts
    int end;
    bool endHeld;
    std::vector<int> delays;
  } cases[] = {
      {"held, then replaced at once",
       {{1, 0, false}, {2, 0, true}, {3, 0, false}},
       50,
       false,
       {100, 50}},
      {"not held, replaced at once: folded",
       {{1, 0, false}, {2, 0, false}, {3, 0, false}},
       50,
       false,
       {50}},
      {"held for less than a second: shown for one",
       {{1, 0, false}, {2, 0, true}, {3, 40, false}},
       50,
       false,
       {100, 10}},
      {"held for longer keeps its time",
       {{1, 0, false}, {2, 0, true}, {3, 150, false}},
       160,
       false,
       {150, 10}},
      {"shown long before the hold keeps its time",
       {{1, 0, false}, {2, 10, false}, {2, 200, true}, {3, 200, false}},
       210,
       false,
       {10, 190, 10}},
      {"held as it stands, having appeared at once",
       {{1, 0, false}, {2, 0, false}, {2, 0, true}, {3, 0, false}},
       50,
       false,
       {100, 50}},
      {"the time after a hold comes later",
       {{1, 0, false}, {2, 10, true}, {3, 10, false}, {4, 30, false}},
       40,
       false,
       {10, 100, 20, 10}},
      {"the screen the run ends on", {{1, 0, false}, {2, 30, true}}, 30, true, {30, 100}},
      {"a last screen not held is left out", {{1, 0, false}, {2, 30, false}}, 30, false, {30}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = Folder() / "run.gif";
    GifRecorder recorder(file, *Showing({true, c.steps.front().colour}), 0);
    for (std::size_t i = 1; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      const auto machine = Showing({true, step.colour});
      if (step.held) {
        recorder.Hold(*machine, At(step.at));
      } else {
        recorder.Sample(*machine, At(step.at));
      }
    }
    if (c.endHeld) recorder.Hold(*Showing({true, c.steps.back().colour}), At(c.end));
    recorder.Finish(At(c.end));
    const GifMovie movie = ReadGif(file);
    std::vector<int> delays;
    for (const GifFrame& frame : movie.frames) delays.push_back(frame.delay);
    EXPECT_EQ(delays, c.delays);
  }
}

std::string ReadText(const fs::path& file) {
  return ReadWholeFile(file);
}

TEST(GifRecorderTest, TheFileTakesItsNameOnlyWhenComplete) {
  // A file of that name: replaced only at the end, keeping its permissions.
  const fs::path folder = Folder();
  const fs::path file = folder / "run.gif";
  std::ofstream(file) << "the recording before";
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  {
    GifRecorder recorder(file, *Showing({true, 1}), 0);
    recorder.Sample(*Showing({true, 2}), At(50));
    EXPECT_EQ(ReadText(file), "the recording before");
    ASSERT_EQ(FilesIn(folder).size(), 2u) << "no file of its own beside it";
    recorder.Finish(At(100));
  }
  EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"run.gif"});
  EXPECT_EQ(ReadGif(file).frames.size(), 2u);
  EXPECT_EQ(fs::status(file).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  // A symbolic link still leads to the recording, which replaces its target.
  const fs::path elsewhere = Folder();
  std::ofstream(elsewhere / "kept.gif") << "old";
  fs::create_symlink(elsewhere / "kept.gif", folder / "link.gif");
  GifRecorder(folder / "link.gif", *Showing({false, 1}), 0).Finish(At(10));
  EXPECT_TRUE(fs::is_symlink(folder / "link.gif"));
  EXPECT_EQ(ReadGif(elsewhere / "kept.gif").width, 720);
  EXPECT_EQ(FilesIn(elsewhere), std::vector<std::string>{"kept.gif"});

  // A file that may not be written is not replaced either.
  const fs::path guarded = Folder();
  fs::permissions(guarded, fs::perms::all);
  std::ofstream(guarded / "run.gif") << "kept";
  fs::permissions(guarded / "run.gif",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(AsUnprivilegedUser([&]() -> std::string {
              try {
                GifRecorder recorder(guarded / "run.gif", *Showing({true, 1}), 0);
                return "recorded";
              } catch (const Refusal& refusal) {
                return refusal.what();
              }
            }),
            "cannot record " + (guarded / "run.gif").string() + ": Permission denied");
  EXPECT_EQ(ReadText(guarded / "run.gif"), "kept");
  EXPECT_EQ(FilesIn(guarded), std::vector<std::string>{"run.gif"});

  // The recording is destroyed without Finish: it is completed all the same.
  { GifRecorder unfinished(folder / "unfinished.gif", *Showing({true, 3}), 0); }
  EXPECT_EQ(ReadGif(folder / "unfinished.gif").frames.size(), 1u);
}

TEST(GifRecorderTest, AFileThatIsNoRegularFileIsWrittenIntoAtTheEnd) {
  // Written in the temporary folder meanwhile, and nothing is left there.
  const fs::path temporary = Folder();
  const char* before = std::getenv("TMPDIR");
  const std::string kept = before != nullptr ? before : "";
  setenv("TMPDIR", temporary.c_str(), 1);
  GifRecorder recorder("/dev/null", *Showing({true, 1}), 0);
  recorder.Sample(*Showing({false, 1}), At(50));
  EXPECT_EQ(FilesIn(temporary).size(), 1u);
  EXPECT_NO_THROW(recorder.Finish(At(100)));
  EXPECT_TRUE(FilesIn(temporary).empty());

  GifRecorder full("/dev/full", *Showing({true, 1}), 0);
  try {
    full.Finish(At(100));
    ADD_FAILURE() << "a recording into a full device was not refused";
  } catch (const Refusal& refusal) {
    EXPECT_STREQ(refusal.what(), "cannot record /dev/full: No space left on device");
  }
  EXPECT_TRUE(FilesIn(temporary).empty());
  if (before != nullptr) {
    setenv("TMPDIR", kept.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

// Runs `work` in a child process whose files may grow to `limit` bytes, with
// SIGXFSZ ignored, as the programs have it: what it returns.
std::string WithFileSizeLimit(rlim_t limit, const std::function<std::string()>& work) {
  int channel[2];
  if (pipe(channel) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    signal(SIGXFSZ, SIG_IGN);
    const rlimit size{limit, limit};
    const std::string answer = setrlimit(RLIMIT_FSIZE, &size) == 0 ? work() : "no limit";
    if (write(channel[1], answer.data(), answer.size()) < 0) _exit(1);
    _exit(0);
  }
  close(channel[1]);
  std::string answer;
  char piece[512];
  for (ssize_t count; (count = read(channel[0], piece, sizeof piece)) > 0;) {
    answer.append(piece, static_cast<std::size_t>(count));
  }
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return answer;
}

TEST(GifRecorderTest, ARecordingThatFailsLeavesNothingBehind) {
  const struct {
    const char* name;
    rlim_t limit;
    bool starts;  // the header fits
  } cases[] = {
      {"nothing can be written: refused as it starts", 0, false},
      {"the disk fills while it records", 6000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = Folder();
    const fs::path file = folder / "run.gif";
    std::ofstream(file) << "the recording before";
    const std::string answer = WithFileSizeLimit(c.limit, [&]() -> std::string {
      try {
        GifRecorder recorder(file, *Showing({true, 1}), 0);
        if (!c.starts) return "started";
        for (int n = 1; n < 40; ++n) {
          recorder.Sample(*Showing({n % 2 == 0, static_cast<std::uint8_t>(n % 10)}), At(n * 10));
        }
        recorder.Finish(At(400));
        return "completed";
      } catch (const Refusal& refusal) {
        return refusal.what();
      }
    });
    EXPECT_EQ(answer, "cannot record " + file.string() + ": File too large");
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"run.gif"});
    EXPECT_EQ(ReadText(file), "the recording before");
  }

  // A folder that is not there: refused as it starts, nothing made.
  const fs::path folder = Folder();
  try {
    GifRecorder recorder(folder / "missing" / "run.gif", *Showing({true, 1}), 0);
    ADD_FAILURE() << "not refused";
  } catch (const Refusal& refusal) {
    EXPECT_EQ(std::string(refusal.what()), "cannot record " +
                                               (folder / "missing" / "run.gif").string() +
                                               ": No such file or directory");
  }
  EXPECT_TRUE(FilesIn(folder).empty());
}

}  // namespace
}  // namespace vexa::test
