// The terminal host's parts on a real pty, as terminal_show puts them together:
// each kind of terminal gets its mode and is sent frames that rebuild the headless
// screens, the terminal is given back byte for byte on every way out, a suspend
// gives it back and continuing takes it again, a resize redraws everything, and a
// terminal that has not drawn the last frame gets no new one until it has.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/terminal/terminal_layout.h"
#include "machine/cp437.h"
#include "tests/host/terminal/fake_terminal.h"
#include "tests/host/terminal/image_tools.h"
#include "tests/host/terminal/shown_snapshot.h"
#include "tests/host/terminal/terminal_checks.h"
#include "tests/support/golden.h"
#include "tests/support/scenario.h"

namespace vexa::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A search for BOSTON, headless: the loading screen (text), the prompt (a line
// being read, the cursor shown), the listing.
struct Screens {
  fs::path loading;
  fs::path prompt;
  fs::path listing;
};

// The search runs once, at the first call, and all later tests share its snapshots. A path stays
// empty if its screen never came.
const Screens& SearchScreens() {
  static const Screens screens = [] {
    Scenario scenario;
    scenario.program = VEXWIN_PATH;
    scenario.arguments = {"/NOINTRO"};
    scenario.workingDirectory = VEXA_DATA_DIR;
    scenario.printer = "/dev/null";
    scenario.keys = "{wait}{wait}BOSTON{Enter}{wait}{wait}";
    const ScenarioResult result = RunScenario(scenario);
    Screens found;
    for (const Snapshot& snapshot : result.snapshots) {
      // Each snapshot has a JSON file beside its picture, under the same name; the tests load
      // that, not the PNG.
      const fs::path json = fs::path(snapshot.png).replace_extension(".json");
      // The first match wins in all three cases, so later snapshots of the same sort change
      // nothing.
      if (!snapshot.Graphics() && found.loading.empty()) found.loading = json;
      if (snapshot.Event() == "readline" && found.prompt.empty()) found.prompt = json;
      if (snapshot.Event() == "waitkeytrap" && found.listing.empty()) found.listing = json;
    }
    return found;
  }();
  return screens;
}

// The log terminal_show writes, read as it grows.
class ShowLog {
 public:
  ShowLog() : file_(MakeTemporaryFolder("terminal-show") / "log") {}
  const fs::path& File() const { return file_; }
  // The file is opened anew on each call because another process is still writing it. No file yet
  // means no lines, and the last line may be only half written.
  std::vector<std::string> Lines() const {
    std::ifstream in(file_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  bool Has(const std::string& prefix) const {
    for (const std::string& line : Lines()) {
      if (line.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }
  // The first line with the prefix, or an empty string; after a redraw an older line of the same
  // number is still the one found.
  std::string Find(const std::string& prefix) const {
    for (const std::string& line : Lines()) {
      if (line.rfind(prefix, 0) == 0) return line;
    }
    return {};
  }

 private:
  fs::path file_;
};

// The snapshots are shown in the order given. SIGUSR1 moves on to the next one, and after the last
// it ends the program, so a test sends one signal per snapshot to get to a normal end.
void Start(FakeTerminal& terminal, const ShowLog& log, const std::vector<fs::path>& snapshots,
           const std::map<std::string, std::string>& environment = {}) {
  std::vector<std::string> arguments = {TERMINAL_SHOW_PATH, "--log", log.File().string()};
  for (const fs::path& snapshot : snapshots) arguments.push_back(snapshot.string());
  terminal.Start(arguments, environment);
}

bool Shown(FakeTerminal& terminal, const ShowLog& log, int number,
           std::chrono::milliseconds timeout = 10000ms) {
  // The space after the number keeps "shown 1" from matching "shown 10", and from matching a line
  // whose number is not fully written yet.
  return terminal.PumpUntil([&] { return log.Has("shown " + std::to_string(number) + " "); },
                            timeout);
}

// The frame as the terminal shows it: every image placed so far, decoded by the
// image tools, drawn at its cell on a canvas of the terminal's pixels.
RgbImage Rebuilt(const FakeTerminal& terminal, const FakeTerminalProfile& profile,
                 std::size_t firstImage = 0) {
  RgbImage canvas{
      terminal.model.columns() * profile.cellWidth, terminal.model.rows() * profile.cellHeight, {}};
  // Black wherever no image has been drawn.
  canvas.pixels.assign(static_cast<std::size_t>(canvas.width * canvas.height * 3), 0);
  const fs::path folder = MakeTemporaryFolder("terminal-rebuilt");
  // Drawn in the order they came, since a later sixel image may cover only a band and relies on
  // the earlier ones for the rest.
  for (std::size_t i = firstImage; i < terminal.model.images.size(); ++i) {
    const ModelImage& image = terminal.model.images[i];
    std::optional<RgbImage> picture;
    if (image.kind == ModelImage::Kind::kSixel) {
      picture = DecodeSixel(image.data);
    } else {
      const fs::path base64 = folder / "image.b64";
      // The stream is a temporary, closed at the end of this statement, so the text is on file
      // before the shell command reads it.
      std::ofstream(base64) << image.data;
      const fs::path png = folder / "image.png";
      if (std::system(("base64 -d '" + base64.string() + "' > '" + png.string() + "'").c_str()) ==
          0) {
        picture = ReadPicture(png);
      }
    }
    if (!picture) {
      // Not an ASSERT, which needs a function returning void; the remaining images are still
      // drawn, so the comparison can go on.
      ADD_FAILURE() << "image " << i << " does not decode";
      continue;
    }
    // From 1-based cells to 0-based pixels: column 3 in cells 6 wide starts at pixel 12.
    const int left = (image.column - 1) * profile.cellWidth;
    const int top = (image.row - 1) * profile.cellHeight;
    // An image reaching past the right or bottom edge is cut off there, so nothing is written
    // outside the canvas.
    for (int y = 0; y < picture->height && top + y < canvas.height; ++y) {
      for (int x = 0; x < picture->width && left + x < canvas.width; ++x) {
        std::memcpy(
            &canvas.pixels[static_cast<std::size_t>(((top + y) * canvas.width + left + x) * 3)],
            &picture->pixels[static_cast<std::size_t>((y * picture->width + x) * 3)], 3);
      }
    }
  }
  return canvas;
}

// The rectangle must lie wholly inside the picture, as the rows are copied without clipping.
RgbImage Crop(const RgbImage& from, int left, int top, int width, int height) {
  RgbImage out{width, height, {}};
  for (int y = top; y < top + height; ++y) {
    const auto* row = &from.pixels[static_cast<std::size_t>((y * from.width + left) * 3)];
    out.pixels.insert(out.pixels.end(), row, row + width * 3);
  }
  return out;
}

TEST(TerminalOnAPty, EachTerminalGetsItsModeAndFramesThatRebuildTheHeadlessScreens) {
  // Without the tools the images cannot be decoded, so there would be nothing to compare.
  if (!ImageToolsPresent()) GTEST_SKIP() << "sixel2png or convert missing";
  const Screens& screens = SearchScreens();
  ASSERT_FALSE(screens.listing.empty() || screens.prompt.empty() || screens.loading.empty());
  struct Case {
    FakeTerminalProfile profile;
    int columns;
    int rows;
    const char* mode;
    int largestDifference;  // sixel gives colours in percent
  };
  // Both terminals have room for the picture at full size: 107 x 38 cells of 6 x 13 are 642 x 494
  // pixels, and 80 x 30 of 10 x 20 are 800 x 600.
  for (const Case& c :
       {Case{XtermVt340Profile(), 107, 38, "mode sixel cells 6x13 size 107x38 keyboard keypad", 1},
        Case{KittyProfile(), 80, 30, "mode kitty cells 10x20 size 80x30 keyboard kitty", 0}}) {
    SCOPED_TRACE(c.profile.name);
    FakeTerminal terminal(c.profile, c.columns, c.rows);
    ShowLog log;
    Start(terminal, log, {screens.listing, screens.prompt, screens.loading});
    ASSERT_TRUE(Shown(terminal, log, 1));
    EXPECT_TRUE(log.Has(c.mode)) << log.Lines().at(1);
    EXPECT_TRUE(terminal.model.alternateScreen);
    EXPECT_FALSE(terminal.model.autowrap);

    // The same planning the host's layout offers gives the place where the picture is expected, so
    // the test holds no positions of its own.
    const ScreenPlan plan =
        PlanScreen(ScreenMode::kGraphics,
                   c.profile.kittyGraphics ? TerminalMode::kKitty : TerminalMode::kSixel,
                   {c.columns, c.rows, c.profile.cellWidth, c.profile.cellHeight});
    // At any other size the frame would be scaled, and the pixel comparison below would not hold.
    ASSERT_EQ(plan.picture, (PictureSize{640, 480}));
    const int left = (plan.column - 1) * c.profile.cellWidth;
    const int top = (plan.row - 1) * c.profile.cellHeight;
    for (const auto& [number, json] :
         {std::pair{1, screens.listing}, std::pair{2, screens.prompt}}) {
      // The listing is already on the screen; only the prompt needs a step forward.
      if (number == 2) {
        terminal.Signal(SIGUSR1);
        ASSERT_TRUE(Shown(terminal, log, 2));
      }
      RgbImage shown = Crop(Rebuilt(terminal, c.profile), left, top, 640, 480);
      // A cursor placed as a kitty image is kept apart from the frames and Rebuilt does not draw
      // it. Without painting it in, the prompt would differ from its snapshot by the cursor.
      if (terminal.model.kittyCursor) {
        PaintKittyCursor(*terminal.model.kittyCursor, c.profile, left, top, shown);
      }
      const PictureDifference difference =
          Difference(shown, RgbOf(ShownPicture(LoadShownSnapshot(json))));
      EXPECT_LE(difference.largest, c.largestDifference) << "screen " << number;
      // An image that reached too far down would have scrolled the screen, even if its pixels are
      // right.
      EXPECT_EQ(terminal.model.scrolls, 0);
    }
    // The prompt came as a whole frame (kitty) or the bands that changed (sixel).
    ASSERT_GE(terminal.model.images.size(), 2u);
    if (c.profile.kittyGraphics) {
      EXPECT_EQ(terminal.model.images.size(), 2u);
    } else {
      // Starts at 1 because image 0 is the whole listing; each later one must be lower than the
      // full 480 pixels.
      for (std::size_t i = 1; i < terminal.model.images.size(); ++i) {
        EXPECT_LT(SixelRasterSize(terminal.model.images[i].data).height, 480);
      }
    }
    terminal.Signal(SIGUSR1);
    ASSERT_TRUE(Shown(terminal, log, 3));
    ExpectTextScreen(terminal.model, LoadShownSnapshot(screens.loading));
    std::cout << c.profile.name << ": " << log.Find("shown 1") << ", " << log.Find("shown 2")
              << ", " << log.Find("shown 3") << "\n";
    terminal.Signal(SIGUSR1);
    const auto status = terminal.WaitEnd();
    ASSERT_TRUE(status.has_value());
    // The exit status has a meaning only when the process ended by exiting, so that is tested
    // first.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    if (c.profile.kittyGraphics) {
      // The deletion has to be the last command of all, as an image sent after it would stay in
      // the terminal.
      EXPECT_EQ(terminal.model.kittyCommands.back(), "a=d,d=I,i=31,q=2") << "the image is left";
    }
  }
}

TEST(TerminalOnAPty, ATerminalWithoutGraphicsGetsHalfBlocksOfExactColours) {
  const Screens& screens = SearchScreens();
  FakeTerminal terminal(PlainProfile(), 160, 60);
  ShowLog log;
  Start(terminal, log, {screens.listing});
  ASSERT_TRUE(Shown(terminal, log, 1));
  EXPECT_TRUE(log.Has("mode blocks cells 0x0 size 160x60 keyboard keypad"));
  // Each cell: the upper and lower pixel of the picture at a quarter of its size.
  const ShownSnapshot shown = LoadShownSnapshot(screens.listing);
  // 160 x 120 because each of the 160 x 60 cells shows two pixels, one above the other.
  IndexedPicture small;
  ScaleNearest(shown.picture, 160, 120, small);
  for (int row = 1; row <= 60; ++row) {
    for (int column = 1; column <= 160; ++column) {
      const ModelCell& cell = terminal.model.Cell(row, column);
      // Row 1 shows picture rows 0 and 1, and row 60 shows 118 and 119.
      const Rgb upper =
          small.palette[small.pixels[static_cast<std::size_t>((2 * row - 2) * 160 + column - 1)]];
      const Rgb lower =
          small.palette[small.pixels[static_cast<std::size_t>((2 * row - 1) * 160 + column - 1)]];
      ASSERT_EQ(cell.background, lower) << row << ", " << column;
      // With both pixels alike the background alone can fill the cell, and the foreground is then
      // free to be anything.
      if (upper != lower) {
        ASSERT_EQ(cell.foreground, upper) << row << ", " << column;
      }
    }
  }
  EXPECT_EQ(terminal.model.scrolls, 0);
  terminal.Signal(SIGUSR1);
  EXPECT_TRUE(terminal.WaitEnd().has_value());
}

TEST(TerminalOnAPty, AMuteTerminalIsWaitedForBrieflyAndGetsHalfBlocks) {
  const Screens& screens = SearchScreens();
  FakeTerminal terminal(MuteProfile(), 80, 24);
  ShowLog log;
  // Taken before the program starts, as this is the state it must give back.
  const termios before = terminal.Settings();
  const std::string sttyBefore = terminal.SttyAll();
  Start(terminal, log, {screens.listing});
  // Half blocks are chosen only after the wait for answers is over; five seconds is the limit for
  // that.
  ASSERT_TRUE(terminal.PumpUntil([&] { return log.Has("mode "); }, 5000ms));
  EXPECT_TRUE(log.Has("mode blocks cells 0x0 size 80x24 keyboard keypad"));
  // No answer ever comes; frames still go, paced by time.
  ASSERT_TRUE(terminal.PumpUntil(
      [&] {
        return terminal.model.Cell(1, 9).character == U'\u2580' ||
               terminal.model.Cell(1, 9).character == U' ';
      },
      5000ms));
  terminal.Signal(SIGUSR1);
  ASSERT_TRUE(terminal.WaitEnd().has_value());
  ExpectGivenBack(terminal, before, sttyBefore, "mute");
}

TEST(TerminalOnAPty, EveryWayOutGivesTheTerminalBackAsItWas) {
  const Screens& screens = SearchScreens();
  struct Way {
    const char* name;
    std::function<void(FakeTerminal&)> end;
    // For the other ways the process must be ended by this very signal, so that its parent sees
    // why it stopped; an exit with a status would not do.
    int signal;  // 0: exit status 0
  };
  // Ctrl+C is typed in two forms, since in raw mode it arrives as input and not as a signal: as
  // the byte 3, or from kitty's protocol as the code 99 ('c') with the modifier 5 (Ctrl). Both
  // must end the program as SIGINT does.
  const Way ways[] = {
      {"the last screen done", [](FakeTerminal& t) { t.Signal(SIGUSR1); }, 0},
      {"Ctrl+C typed", [](FakeTerminal& t) { t.Type("\x03"); }, SIGINT},
      {"Ctrl+C under kitty's keyboard protocol", [](FakeTerminal& t) { t.Type("\x1b[99;5u"); },
       SIGINT},
      {"SIGINT", [](FakeTerminal& t) { t.Signal(SIGINT); }, SIGINT},
      {"SIGTERM", [](FakeTerminal& t) { t.Signal(SIGTERM); }, SIGTERM},
      {"SIGHUP", [](FakeTerminal& t) { t.Signal(SIGHUP); }, SIGHUP},
  };
  for (const FakeTerminalProfile& profile : {KittyProfile(), XtermVt340Profile()}) {
    for (const Way& way : ways) {
      SCOPED_TRACE(profile.name + ", " + way.name);
      // A new terminal for each way, so that nothing one run leaves behind can help or harm the
      // next.
      FakeTerminal terminal(profile, 107, 38);
      const termios before = terminal.Settings();
      const std::string sttyBefore = terminal.SttyAll();
      ShowLog log;
      Start(terminal, log, {screens.listing});
      ASSERT_TRUE(Shown(terminal, log, 1));
      const termios raw = terminal.Settings();
      // Shows that the settings really were changed; otherwise the later check that they are
      // restored would pass without proving anything.
      EXPECT_NE(std::memcmp(&before, &raw, sizeof before), 0) << "not raw";
      // The keyboard mode must be on before the end as well, so that finding it off afterwards
      // means it was undone.
      EXPECT_TRUE(profile.kittyKeyboard
                      ? terminal.model.kittyKeyboardDepth == 1
                      : terminal.model.applicationKeypad && terminal.model.modifyOtherKeys == 2);
      way.end(terminal);
      const auto status = terminal.WaitEnd();
      ASSERT_TRUE(status.has_value()) << "still running";
      if (way.signal == 0) {
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
      } else {
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == way.signal) << *status;
      }
      // The last bytes written before the end may still be unread in the pty, and they are the
      // ones that restore the terminal.
      terminal.PumpFor(50ms);
      ExpectGivenBack(terminal, before, sttyBefore, way.name);
      if (profile.kittyGraphics) {
        EXPECT_EQ(terminal.model.kittyCommands.back(), "a=d,d=I,i=31,q=2");
      }
    }
  }
}

TEST(TerminalOnAPty, ALostTerminalEndsTheRun) {
  const Screens& screens = SearchScreens();
  FakeTerminal terminal(XtermVt340Profile(), 107, 38);
  ShowLog log;
  Start(terminal, log, {screens.listing});
  ASSERT_TRUE(Shown(terminal, log, 1));
  // No signal is sent by the test itself; the end has to come from the terminal going away.
  terminal.HangUp();
  const auto status = terminal.WaitEnd();
  ASSERT_TRUE(status.has_value()) << "still running after its terminal went away";
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGHUP) << *status;
}

TEST(TerminalOnAPty, ASuspendGivesTheTerminalBackAndContinuingRedrawsEverything) {
  const Screens& screens = SearchScreens();
  // Once as a typed key, which raw mode hands over as the byte 0x1A, and once as the signal
  // itself.
  for (const bool byKey : {true, false}) {
    SCOPED_TRACE(byKey ? "Ctrl+Z" : "SIGTSTP");
    FakeTerminal terminal(KittyProfile(), 100, 30);
    const termios before = terminal.Settings();
    const std::string sttyBefore = terminal.SttyAll();
    ShowLog log;
    Start(terminal, log, {screens.loading});
    ASSERT_TRUE(Shown(terminal, log, 1));
    ExpectTextScreen(terminal.model, LoadShownSnapshot(screens.loading));
    if (byKey) {
      terminal.Type("\x1a");
    } else {
      terminal.Signal(SIGTSTP);
    }
    // The checks below must see the program stopped, since once it continues it takes the terminal
    // again.
    ASSERT_TRUE(terminal.WaitStopped());
    terminal.PumpFor(50ms);
    ExpectGivenBack(terminal, before, sttyBefore, "suspended");

    // Counted while suspended, so that only clears made after continuing can raise it.
    const std::size_t clears = static_cast<std::size_t>(terminal.model.clears);
    terminal.Continue();
    // The log still holds the "shown 1" from before the suspend, so Shown would return at once.
    // The new one is known by being the last line of a log that has grown.
    ASSERT_TRUE(terminal.PumpUntil(
        [&] { return log.Lines().size() >= 5 && log.Lines().back().rfind("shown 1", 0) == 0; }));
    EXPECT_TRUE(terminal.model.alternateScreen);
    // Exactly 1: the suspend popped the flags and continuing pushed them once, not on top of an
    // old push.
    EXPECT_EQ(terminal.model.kittyKeyboardDepth, 1);
    EXPECT_GT(static_cast<std::size_t>(terminal.model.clears), clears);
    ExpectTextScreen(terminal.model, LoadShownSnapshot(screens.loading));
    const termios raw = terminal.Settings();
    EXPECT_NE(std::memcmp(&before, &raw, sizeof before), 0) << "raw again";
    terminal.Signal(SIGUSR1);
    ASSERT_TRUE(terminal.WaitEnd().has_value());
    // Giving the terminal back must work a second time, from the state taken up after continuing.
    ExpectGivenBack(terminal, before, sttyBefore, "ended after continuing");
  }
}

TEST(TerminalOnAPty, AResizeRedrawsTheWholeScreenAtTheNewSize) {
  const Screens& screens = SearchScreens();
  FakeTerminal terminal(XtermVt340Profile(), 107, 38);
  ShowLog log;
  Start(terminal, log, {screens.loading, screens.listing});
  ASSERT_TRUE(Shown(terminal, log, 1));
  ExpectTextScreen(terminal.model, LoadShownSnapshot(screens.loading));
  terminal.Resize(90, 30);  // the model starts blank at the new size, as a terminal might
  ASSERT_TRUE(terminal.PumpUntil([&] { return log.Has("resized 90x30"); }));
  // Again the last line is looked at, as an older "shown 1" is in the log; waiting for the resize
  // first keeps that older line from being taken for the new one.
  ASSERT_TRUE(terminal.PumpUntil([&] { return log.Lines().back().rfind("shown 1", 0) == 0; }));
  ExpectTextScreen(terminal.model, LoadShownSnapshot(screens.loading));
  // Too small: a notice, and no scroll.
  terminal.Resize(70, 20);
  ASSERT_TRUE(terminal.PumpUntil([&] { return log.Has("resized 70x20"); }));
  ASSERT_TRUE(terminal.PumpUntil([&] {
    return terminal.model.RowText(10, 1, 70).find("needs a terminal of at least 80 x 25") !=
           std::string::npos;
  }));
  EXPECT_EQ(terminal.model.scrolls, 0);
  terminal.Signal(SIGUSR1);
  ASSERT_TRUE(Shown(terminal, log, 2));
  // The graphics screen scaled to fit 70 x 19 rows of 6 x 13.
  const std::size_t images = terminal.model.images.size();
  ASSERT_GE(images, 1u);
  // 70 columns and 19 rows are 420 x 247 pixels. At 420 wide the picture would be 315 high, so the
  // height decides. The twentieth row stays free because a sixel image leaves the cursor on the
  // row below it, which would scroll the screen if the image filled every row.
  EXPECT_EQ(SixelRasterSize(terminal.model.images.back().data).height, 247);
  EXPECT_EQ(terminal.model.scrolls, 0);
  terminal.Signal(SIGUSR1);
  ASSERT_TRUE(terminal.WaitEnd().has_value());
}

TEST(TerminalOnAPty, ATerminalThatHasNotDrawnTheLastFrameGetsNoNewOneAndThenTheLatest) {
  if (!ImageToolsPresent()) GTEST_SKIP() << "sixel2png or convert missing";
  const Screens& screens = SearchScreens();
  const FakeTerminalProfile profile = XtermVt340Profile();
  FakeTerminal terminal(profile, 107, 38);
  ShowLog log;
  Start(terminal, log, {screens.loading, screens.prompt, screens.loading, screens.listing});
  ASSERT_TRUE(Shown(terminal, log, 1));
  // Held only after the first screen is shown, since the start itself depends on the answers.
  terminal.HoldAnswers(true);
  terminal.Signal(SIGUSR1);
  // The loading screen is text, so the first image to arrive belongs to the prompt.
  ASSERT_TRUE(terminal.PumpUntil([&] { return !terminal.model.images.empty(); }));
  const std::size_t images = terminal.model.images.size();
  const std::size_t bytes = terminal.Output().size();
  // Two more screens come while the prompt's frame is not answered: nothing is sent.
  terminal.Signal(SIGUSR1);
  terminal.PumpFor(200ms);
  // Sent apart from the previous one because a signal that is still pending is not queued twice;
  // two in quick succession could count as a single step.
  terminal.Signal(SIGUSR1);
  terminal.PumpFor(300ms);
  EXPECT_EQ(terminal.model.images.size(), images) << "a frame went out unanswered";
  // Leaves room for a few short sequences but not for a frame.
  EXPECT_LT(terminal.Output().size(), bytes + 100);
  terminal.HoldAnswers(false);
  // Goes straight from 2 to 4: once the answers flow, the latest screen is the one drawn.
  ASSERT_TRUE(Shown(terminal, log, 4));
  // The screen in between was dropped; what came is the listing as it stands.
  EXPECT_TRUE(log.Has("shown 2"));
  EXPECT_FALSE(log.Has("shown 3"));
  // The prompt's images are in the canvas too, with the listing's drawn over them, so a part the
  // host failed to update would show as a difference.
  const RgbImage shown = Crop(Rebuilt(terminal, profile), 0, 0, 640, 480);
  EXPECT_LE(Difference(shown, RgbOf(ShownPicture(LoadShownSnapshot(screens.listing)))).largest, 1);
  terminal.Signal(SIGUSR1);
  ASSERT_TRUE(terminal.WaitEnd().has_value());
}

TEST(TerminalOnAPty, KeysArriveAsTheTerminalsKeyboardModeSendsThem) {
  const Screens& screens = SearchScreens();
  // A letter gives two lines, its key and its character. The keypad's and the main keyboard's keys
  // share a number and differ in "ext": Enter on the keypad is "key 28 ext" and '\r' is "key 28",
  // while in kitty's case the arrow up is "key 72 ext" and code 57419 is "key 72".
  struct Case {
    FakeTerminalProfile profile;
    std::string typed;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {KittyProfile(),
       "Q\x1b[57414u\x1b[A\x1b[57419u\x7f\r",
       {"key 16 shift", "char 81", "key 28 ext", "key 72 ext", "key 72", "key 14", "key 28"}},
      {XtermVt340Profile(),
       "q\x1bOM\x1b[B\x1bOA\x7f\r",
       {"key 16", "char 113", "key 28 ext", "key 80 ext", "key 72 ext", "key 14", "key 28"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile.name);
    FakeTerminal terminal(c.profile, 107, 38);
    ShowLog log;
    Start(terminal, log, {screens.prompt});
    ASSERT_TRUE(Shown(terminal, log, 1));
    terminal.Type(c.typed);
    // The last key alone is not enough, as "key 28" is also the start of the earlier "key 28 ext".
    // The count settles it: three lines come before the keys and seven are expected, so ten are
    // waited for.
    ASSERT_TRUE(terminal.PumpUntil(
        [&] { return log.Has(c.expected.back()) && log.Lines().size() >= 3 + c.expected.size(); }));
    std::vector<std::string> keys;
    for (const std::string& line : log.Lines()) {
      if (line.rfind("key ", 0) == 0 || line.rfind("char ", 0) == 0) keys.push_back(line);
    }
    EXPECT_EQ(keys, c.expected);
    terminal.Signal(SIGUSR1);
    ASSERT_TRUE(terminal.WaitEnd().has_value());
  }
}

// tmux draws no sixel, but keeps every cell: what capture-pane gives of the text
// screen and of half blocks is the screen, cell for cell.
TEST(TerminalInTmux, TheTextScreenAndHalfBlocksAreItsCells) {
  if (std::system("command -v tmux >/dev/null") != 0) GTEST_SKIP() << "tmux missing";
  const Screens& screens = SearchScreens();
  TmuxServer tmux("vexa-terminal-test");
  const auto waitFor = [](const ShowLog& log, const std::string& prefix) {
    // Up to 200 turns of 50 ms, ten seconds in all. Plain sleeping will do here, since tmux and
    // not this test is the program's terminal.
    for (int i = 0; i < 200 && !log.Has(prefix); ++i) usleep(50000);
    return log.Has(prefix);
  };
  ShowLog log;
  // The whole command is one argument in single quotes, which tmux gives to a shell, so the paths
  // must contain neither quotes nor spaces.
  tmux.Run("new-session -d -x 107 -y 38 '" + std::string(TERMINAL_SHOW_PATH) + " --log " +
           log.File().string() + " " + screens.loading.string() + " " + screens.listing.string() +
           "'");
  ASSERT_TRUE(waitFor(log, "shown 1 "));
  EXPECT_TRUE(log.Has("mode blocks ")) << log.Lines().at(1);
  ExpectTextScreen(tmux.CapturePane(107, 38), LoadShownSnapshot(screens.loading));

  // The program is started by tmux and is no child of this test, so its process id is read from
  // the log, after the four characters of "pid ".
  const pid_t pid = std::stoi(log.Find("pid ").substr(4));
  kill(pid, SIGUSR1);
  ASSERT_TRUE(waitFor(log, "shown 2 "));
  // Half blocks need no pixel size, so the cell size is 0 x 0. The plan gives both the size to
  // scale the snapshot to and the cell where the comparison starts.
  const ScreenPlan plan = PlanScreen(ScreenMode::kGraphics, TerminalMode::kBlocks, {107, 38, 0, 0});
  IndexedPicture small;
  ScaleNearest(LoadShownSnapshot(screens.listing).picture, plan.picture.width, plan.picture.height,
               small);
  EXPECT_EQ(HalfBlocksDifference(tmux.CapturePane(107, 38), small, plan.row, plan.column), "");
  kill(pid, SIGUSR1);
  // Signal 0 sends nothing and only tells whether the process exists. waitpid is no use for a
  // process that is not a child, so this polls for up to five seconds.
  for (int i = 0; i < 100 && kill(pid, 0) == 0; ++i) usleep(50000);
  EXPECT_NE(kill(pid, 0), 0) << "still running";
}

}  // namespace
}  // namespace vexa::test
