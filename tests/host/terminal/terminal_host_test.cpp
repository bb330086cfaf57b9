// The programs in the terminal host, on a pty under a fake terminal that answers
// as xterm -ti vt340, kitty or a terminal without graphics: each wait's screen is
// what the terminal shows (its images decoded and placed, its cells read), the
// keys typed as each terminal sends them make the same run as headless, the
// terminal is the default where there is no display, a suspend and a resize are
// drawn again, a terminal that has not drawn a frame gets no new one, and every
// way out gives the terminal back with the closing screen or the refusal on it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/terminal/terminal_layout.h"
#include "tests/host/terminal/fake_terminal.h"
#include "tests/host/terminal/image_tools.h"
#include "tests/host/terminal/shown_snapshot.h"
#include "tests/host/terminal/terminal_checks.h"
#include "tests/support/scenario.h"

namespace vexa::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The keys as a terminal sends them in the keyboard mode the host asks for:
// kitty's keyboard protocol (flags 1), or xterm's application keypad.
// Ctrl+Shift+C, the copy key, comes coded: as kitty's protocol codes it, or as
// xterm's modifyOtherKeys 2 does (where plain bytes would be Ctrl+C's).
struct TerminalKeys {
  std::string keypadEnter;
  std::string ctrlC;
  std::string ctrlZ;
  std::string ctrlShiftC;
};

TerminalKeys KeysOf(const FakeTerminalProfile& profile) {
  if (profile.kittyKeyboard) return {"\x1b[57414u", "\x1b[99;5u", "\x1b[122;5u", "\x1b[99;6u"};
  return {"\x1bOM", "\x03", "\x1a", "\x1b[27;6;67~"};
}
constexpr char kUp[] = "\x1b[A";
constexpr char kDown[] = "\x1b[B";
constexpr char kBackspace[] = "\x7f";
constexpr char kEnter[] = "\r";
constexpr char kCtrlF5[] = "\x1b[15;5~";
constexpr char kCtrlShiftF5[] = "\x1b[15;6~";

// A terminal of its kind at its size, and the mode its answers get.
struct Terminal {
  FakeTerminalProfile profile;
  int columns;
  int rows;
  TerminalMode mode;
  int largestDifference;  // sixel gives colours in percent
  std::map<std::string, std::string> settings = {};
};

std::vector<Terminal> Terminals() {
  return {{XtermVt340Profile(), 107, 38, TerminalMode::kSixel, 1},
          {KittyProfile(), 80, 30, TerminalMode::kKitty, 0},
          {PlainProfile(), 160, 60, TerminalMode::kBlocks, 0},
          {PlainProfile(), 100, 30, TerminalMode::kText, 0, {{"VEXA_TERMINAL", "text"}}}};
}

std::string NameOf(const Terminal& terminal) {
  return terminal.profile.name + " " + std::to_string(terminal.columns) + "x" +
         std::to_string(terminal.rows) + " " + TerminalModeName(terminal.mode);
}

void PrintTo(const Terminal& terminal, std::ostream* out) {
  *out << NameOf(terminal);
}

// A run of one of the programs in a fake terminal, with its snapshots.
class TerminalRun {
 public:
  TerminalRun(const Terminal& terminal, const std::string& program,
              std::vector<std::string> arguments, std::map<std::string, std::string> settings,
              const fs::path& folder = VEXA_DATA_DIR)
      : terminal_(terminal),
        fake(terminal.profile, terminal.columns, terminal.rows),
        snapshots(MakeTemporaryFolder("terminal-run")),
        canvas_(terminal.columns * terminal.profile.cellWidth,
                terminal.rows * terminal.profile.cellHeight) {
    before = fake.Settings();
    sttyBefore = fake.SttyAll();
    settings["VEXA_SNAPSHOTS"] = snapshots.string();
    settings["VEXA_CAPTURE"] = (snapshots / "capture").string();
    for (const auto& [name, value] : terminal.settings) settings[name] = value;
    arguments.insert(arguments.begin(), program);
    fake.Start(arguments, settings, folder.string());
  }

  // Waits for the snapshot `number`, then until the terminal shows it.
  ShownSnapshot ExpectShown(int number) {
    char stem[16];
    std::snprintf(stem, sizeof stem, "%04d.json", number);
    const fs::path json = snapshots / stem;
    std::optional<ShownSnapshot> shown;
    fake.PumpUntil([&] {
      if (!fs::exists(json)) return false;
      try {
        shown = LoadShownSnapshot(json);
      } catch (const std::exception&) {
        return false;  // still being written
      }
      return true;
    });
    if (!shown) {
      ADD_FAILURE() << "no snapshot " << number;
      return {};
    }
    std::string why;
    EXPECT_TRUE(PumpUntilShown(fake, terminal_.profile, terminal_.mode, canvas_, *shown,
                               terminal_.largestDifference, why))
        << "snapshot " << number << " is not shown: " << why;
    EXPECT_EQ(fake.model.scrolls, 0) << "snapshot " << number;
    return *shown;
  }

  int SnapshotCount() const {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(snapshots)) {
      if (entry.path().extension() == ".json") ++count;
    }
    return count;
  }

  // The main screen's text after the run, as the person sees it there.
  std::string MainScreenText() {
    std::string text;
    for (int row = 1; row <= fake.model.rows(); ++row) {
      text += fake.model.RowText(row, 1, fake.model.columns()) + "\n";
    }
    return text;
  }

  const Terminal& terminal_;
  FakeTerminal fake;
  fs::path snapshots;
  termios before{};
  std::string sttyBefore;

 private:
  ImageCanvas canvas_;
};

// The snapshots of a headless run with `keys`.
ScenarioResult HeadlessRun(const std::string& program, std::vector<std::string> arguments,
                           const std::string& keys) {
  Scenario scenario;
  scenario.program = program;
  scenario.arguments = std::move(arguments);
  scenario.workingDirectory = VEXA_DATA_DIR;
  scenario.printer = "/dev/null";
  scenario.keys = keys;
  return RunScenario(scenario);
}

class TerminalHost : public ::testing::TestWithParam<Terminal> {};

// The finder through a search, with every kind of key the toolbox and the
// prompt take, and keypad Enter, which the toolbox does not: the same screens
// at every wait as the same keys give headless, each one shown in the terminal.
TEST_P(TerminalHost, TheFinderThroughASearchShowsEveryWaitsScreenAsHeadless) {
  const Terminal& terminal = GetParam();
  if (!ImageToolsPresent()) GTEST_SKIP() << "sixel2png or convert missing";
  const TerminalKeys keys = KeysOf(terminal.profile);
  // VEXA_VIDEO is unset: without a display, in a terminal, the terminal is the default.
  TerminalRun run(terminal, VEXWIN_PATH, {"/NOINTRO"}, {});
  run.ExpectShown(1);  // the loading screen, text
  run.ExpectShown(2);  // the prompt
  EXPECT_TRUE(run.fake.model.alternateScreen);
  run.fake.Type(std::string("BOSTNO") + kBackspace + kBackspace + "ON" + kEnter);
  run.ExpectShown(3);  // Search Complete
  run.ExpectShown(4);  // the listing in the toolbox
  run.fake.Type(kDown);
  run.ExpectShown(5);
  run.fake.Type(kUp);
  run.ExpectShown(6);
  // Keypad Enter is no key of the toolbox's (where the terminal tells it apart).
  run.fake.Type(keys.keypadEnter);
  run.fake.PumpFor(300ms);
  EXPECT_EQ(run.SnapshotCount(), 6) << "keypad Enter was taken";
  run.fake.Type(kDown);
  run.ExpectShown(7);
  run.fake.Type(kEnter);  // Q-Quit
  const auto status = run.fake.WaitEnd();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  run.fake.PumpFor(50ms);
  ExpectGivenBack(run.fake, run.before, run.sttyBefore, "Q-Quit");
  // The closing screen stays in the terminal, on its main screen.
  EXPECT_NE(run.MainScreenText().find("Shutting Down.."), std::string::npos)
      << run.MainScreenText();

  const ScenarioResult headless = HeadlessRun(
      VEXWIN_PATH, {"/NOINTRO"},
      "{wait}{wait}BOSTNO{Backspace}{Backspace}ON{Enter}{wait}{wait}{Down}{wait}{Up}{wait}"
      "{KpEnter}{Down}{wait}{Enter}");
  ASSERT_EQ(static_cast<int>(headless.snapshots.size()), run.SnapshotCount());
  for (const Snapshot& snapshot : headless.snapshots) {
    const fs::path mine = run.snapshots / fs::path(snapshot.png).filename();
    EXPECT_EQ(ReadWholeFile(mine), ReadWholeFile(snapshot.png)) << mine.filename();
  }
}

// The demo to a few of its pauses, each shown as headless, then Ctrl+C.
TEST_P(TerminalHost, TheDemoShowsItsPausesAsHeadlessAndCtrlCStopsIt) {
  const Terminal& terminal = GetParam();
  if (!ImageToolsPresent()) GTEST_SKIP() << "sixel2png or convert missing";
  TerminalRun run(terminal, VEXDEMO_PATH, {}, {{"VEXA_SPEED", "max"}});
  for (const int pause : {2, 4, 6}) run.ExpectShown(pause);
  run.fake.Type(KeysOf(terminal.profile).ctrlC);
  const auto status = run.fake.WaitEnd();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGINT) << *status;
  run.fake.PumpFor(50ms);
  ExpectGivenBack(run.fake, run.before, run.sttyBefore, "Ctrl+C");
  if (terminal.mode == TerminalMode::kKitty) {
    EXPECT_EQ(run.fake.model.kittyCommands.back(), "a=d,d=I,i=31,q=2") << "the image is left";
  }
}

INSTANTIATE_TEST_SUITE_P(EachTerminal, TerminalHost, ::testing::ValuesIn(Terminals()),
                         [](const ::testing::TestParamInfo<Terminal>& info) {
                           std::string name = NameOf(info.param);
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

const Terminal& Xterm() {
  static const Terminal xterm = Terminals()[0];
  return xterm;
}

const Terminal& Kitty() {
  static const Terminal kitty = Terminals()[1];
  return kitty;
}

// Ctrl+Z gives the terminal back and stops; continued, the run takes it again,
// draws everything and goes on where it was. A resize draws everything at the
// new size.
TEST(TerminalHostRun, ASuspendAndAResizeDrawTheScreenAgainAndTheRunGoesOn) {
  if (!ImageToolsPresent()) GTEST_SKIP() << "sixel2png or convert missing";
  for (const bool byKey : {true, false}) {
    SCOPED_TRACE(byKey ? "Ctrl+Z" : "SIGTSTP");
    TerminalRun run(Xterm(), VEXWIN_PATH, {"/NOINTRO"}, {});
    run.ExpectShown(2);
    if (byKey) {
      run.fake.Type(KeysOf(Xterm().profile).ctrlZ);
    } else {
      run.fake.Signal(SIGTSTP);
    }
    ASSERT_TRUE(run.fake.WaitStopped());
    run.fake.PumpFor(50ms);
    ExpectGivenBack(run.fake, run.before, run.sttyBefore, "suspended");
    const int clears = run.fake.model.clears;
    run.fake.Continue();
    run.fake.Type(std::string("BOSTON") + kEnter);
    run.ExpectShown(3);
    EXPECT_GT(run.fake.model.clears, clears);
    EXPECT_TRUE(run.fake.model.alternateScreen);
    run.ExpectShown(4);
    run.fake.Resize(90, 34);  // the model starts blank at the new size, as a terminal might
    const ShownSnapshot listing = LoadShownSnapshot(run.snapshots / "0004.json");
    std::string why;
    ImageCanvas canvas(90 * 6, 34 * 13);
    Terminal smaller = Xterm();
    smaller.columns = 90;
    smaller.rows = 34;
    EXPECT_TRUE(PumpUntilShown(run.fake, smaller.profile, smaller.mode, canvas, listing, 1, why))
        << why;
    EXPECT_EQ(run.fake.model.scrolls, 0);
    run.fake.Type(KeysOf(Xterm().profile).ctrlC);
    ASSERT_TRUE(run.fake.WaitEnd().has_value());
  }
}

// In kitty the cursor blinks as an image of its own: at the finder's prompt no
// frame follows the prompt's, and Ctrl+C takes the cursor's image away too.
TEST(TerminalHostRun, TheKittyCursorBlinksWithoutFramesAndGoesWithTheRun) {
  if (!ImageToolsPresent()) GTEST_SKIP() << "sixel2png or convert missing";
  TerminalRun run(Kitty(), VEXWIN_PATH, {"/NOINTRO"}, {});
  run.ExpectShown(2);
  const std::size_t images = run.fake.model.images.size();
  bool on = false;
  bool off = false;
  for (int n = 0; n < 8; ++n) {
    run.fake.PumpFor(100ms);
    (run.fake.model.kittyCursor ? on : off) = true;
  }
  EXPECT_TRUE(on && off) << "the cursor blinks";
  EXPECT_EQ(run.fake.model.images.size(), images) << "a frame for a blink";
  run.fake.Type(KeysOf(Kitty().profile).ctrlC);
  ASSERT_TRUE(run.fake.WaitEnd().has_value());
  run.fake.PumpFor(50ms);
  ExpectGivenBack(run.fake, run.before, run.sttyBefore, "Ctrl+C at the prompt");
}

// Over a link too slow for the frames the terminal has not answered the last
// one: nothing more goes out, and once it answers, the screen as it stands.
TEST(TerminalHostRun, ATerminalThatHasNotDrawnTheLastFrameGetsNoNewOneAndThenTheLatest) {
  if (!ImageToolsPresent()) GTEST_SKIP() << "sixel2png or convert missing";
  TerminalRun run(Xterm(), VEXWIN_PATH, {"/NOINTRO"}, {});
  run.ExpectShown(2);
  run.fake.HoldAnswers(true);
  run.fake.PumpFor(400ms);  // a blink of the cursor goes out, and is not answered
  const std::size_t images = run.fake.model.images.size();
  const int queries = run.fake.AttributeQueries();
  run.fake.Type("BOSTON");
  run.fake.PumpFor(600ms);
  EXPECT_EQ(run.fake.model.images.size(), images) << "a frame went out unanswered";
  EXPECT_EQ(run.fake.AttributeQueries(), queries);
  run.fake.HoldAnswers(false);
  // The prompt with the whole query, as a headless run that typed it ends.
  const ScenarioResult typed = HeadlessRun(VEXWIN_PATH, {"/NOINTRO"}, "{wait}{wait}BOSTON");
  ShownSnapshot shown = LoadShownSnapshot(fs::path(typed.Last().png).replace_extension(".json"));
  shown.readingLine = true;  // ended where the line was being read
  std::string why;
  ImageCanvas canvas(107 * 6, 38 * 13);
  EXPECT_TRUE(PumpUntilShown(run.fake, Xterm().profile, Xterm().mode, canvas, shown, 1, why))
      << why;
  run.fake.Type(KeysOf(Xterm().profile).ctrlC);
  ASSERT_TRUE(run.fake.WaitEnd().has_value());
}

// Ctrl+F5 saves a screenshot and Ctrl+Shift+F5 records (as xterm and kitty send
// them); each announcement goes to the terminal's title,
// which is put back, and its line on standard error comes once the terminal is
// given back, as does a refusal's, after the closing of the alternate screen.
TEST(TerminalHostRun, TheCaptureKeysAndARefusalSpeakAfterTheTerminalIsGivenBack) {
  const fs::path empty = MakeTemporaryFolder("terminal-no-data");
  TerminalRun run(Kitty(), VEXWIN_PATH, {"/NOINTRO"}, {}, empty);
  run.ExpectShown(2);
  run.fake.Type(kCtrlF5);
  ASSERT_TRUE(
      run.fake.PumpUntil([&] { return run.fake.model.title.find("vexwin - saved ") == 0; }, 5000ms))
      << run.fake.model.title;
  EXPECT_TRUE(fs::exists(run.snapshots / "capture" / "vexwin-0001.png"));
  EXPECT_EQ(run.fake.model.titles.size(), 1u) << "the terminal's own title is kept";
  // Ctrl+Shift+F5 starts a recording and stops it.
  run.fake.Type(kCtrlShiftF5);
  ASSERT_TRUE(run.fake.PumpUntil(
      [&] { return run.fake.model.title.find("vexwin - recording ") == 0; }, 5000ms))
      << run.fake.model.title;
  run.fake.PumpFor(300ms);
  run.fake.Type(kCtrlShiftF5);
  ASSERT_TRUE(run.fake.PumpUntil(
      [&] { return run.fake.model.title.find("vexwin - recorded ") == 0; }, 5000ms))
      << run.fake.model.title;
  EXPECT_TRUE(fs::exists(run.snapshots / "capture" / "vexwin-0002.gif"));
  // While the terminal shows the screen, nothing of the line reaches it.
  const std::size_t shownSoFar = run.fake.Output().size();
  run.fake.Type(std::string("BOSTON") + kEnter);
  const auto status = run.fake.WaitEnd();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
  run.fake.PumpFor(100ms);
  ExpectGivenBack(run.fake, run.before, run.sttyBefore, "refused");
  EXPECT_TRUE(run.fake.model.titles.empty());
  const std::string output = run.fake.Output();
  const std::size_t left = output.rfind("\x1b[?1049l");
  ASSERT_NE(left, std::string::npos);
  ASSERT_GT(left, shownSoFar);
  const std::string after = output.substr(left);
  const std::size_t saved = after.find("vexwin: saved ");
  EXPECT_NE(after.find("vexwin: recorded "), std::string::npos) << after;
  const std::size_t refused = after.find("vexwin: cannot open lum.dat: No such file or directory");
  EXPECT_NE(saved, std::string::npos) << after;
  EXPECT_NE(refused, std::string::npos) << after;
  EXPECT_LT(saved, refused) << "in the order they were said";
  EXPECT_EQ(output.find("vexwin: "), left + saved) << "said before the terminal was given back";
}

// The lines of the text layer a snapshot's JSON holds, each ended by a line feed:
// what the copy key copies of that screen.
std::string SnapshotLines(const fs::path& json) {
  const std::string text = ReadWholeFile(json);
  std::string lines;
  std::size_t at = text.find("\"lines\": [");
  if (at == std::string::npos) return lines;
  constexpr std::string_view kKey = "\"text\": \"";
  while ((at = text.find(kKey, at)) != std::string::npos) {
    at += kKey.size();
    for (; at < text.size() && text[at] != '"'; ++at) {
      if (text[at] == '\\' && at + 1 < text.size()) ++at;  // \" and \\ (the listing has no other)
      lines += text[at];
    }
    lines += '\n';
  }
  return lines;
}

// Ctrl+Shift+C, as xterm and kitty send it in the keyboard mode the host asks
// for, puts what the screen says on the terminal's clipboard (OSC 52): the
// finder's listing, as its snapshot says it, announced in the title; it never
// reaches the program, and Ctrl+C is still a stop.
TEST(TerminalHostRun, TheCopyKeyPutsWhatTheScreenSaysOnTheTerminalsClipboard) {
  for (const Terminal* terminal : {&Xterm(), &Kitty()}) {
    SCOPED_TRACE(NameOf(*terminal));
    const TerminalKeys keys = KeysOf(terminal->profile);
    TerminalRun run(*terminal, VEXWIN_PATH, {"/NOINTRO"}, {{"VEXA_SPEED", "max"}});
    ASSERT_TRUE(run.fake.PumpUntil([&] { return fs::exists(run.snapshots / "0002.json"); }));
    run.fake.Type(std::string("BOSTON") + kEnter);
    ASSERT_TRUE(run.fake.PumpUntil([&] { return fs::exists(run.snapshots / "0004.json"); }));
    run.fake.PumpFor(100ms);  // the snapshot is written whole
    run.fake.Type(keys.ctrlShiftC);
    ASSERT_TRUE(run.fake.PumpUntil(
        [&] { return run.fake.model.title.find("vexwin - copied ") == 0; }, 5000ms))
        << run.fake.model.title;
    ASSERT_EQ(run.fake.model.clipboard.size(), 1u);
    const std::string listing = SnapshotLines(run.snapshots / "0004.json");
    EXPECT_GT(std::count(listing.begin(), listing.end(), '\n'), 40) << listing;
    EXPECT_NE(listing.find("BSTNMA02ED0  617-292  BOSTON, MA\n"), std::string::npos) << listing;
    EXPECT_EQ(run.fake.model.clipboard[0], listing);
    EXPECT_EQ(run.fake.model.title,
              "vexwin - copied " +
                  std::to_string(std::count(listing.begin(), listing.end(), '\n')) +
                  " lines of text");
    EXPECT_EQ(run.SnapshotCount(), 4) << "the copy key reached the program";
    run.fake.Type(keys.ctrlC);
    const auto status = run.fake.WaitEnd();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGINT) << *status;
  }
}

// VEXA_TRANSCRIPT in the terminal host: to a file, the same lines as a headless
// run of the same keys; to standard output (the terminal), held while the
// terminal shows the screen and written once it is given back, the closing
// screen its last lines and not written again.
TEST(TerminalHostRun, ATranscriptIsTheHeadlessRunsAndStandardOutputsComesAfterTheScreen) {
  const std::string keys = "{wait}{wait}BOSTON{Enter}{wait}{wait}{Down}{wait}{Enter}";
  Scenario headless;
  headless.program = VEXWIN_PATH;
  headless.arguments = {"/NOINTRO"};
  headless.workingDirectory = VEXA_DATA_DIR;
  headless.printer = "/dev/null";
  headless.keys = keys;
  headless.environment = {{"VEXA_TRANSCRIPT", "-"}};
  const std::string expected = RunScenario(headless).standardOutput;
  ASSERT_NE(expected.find("BSTNMA02ED0  617-292  BOSTON, MA\n"), std::string::npos) << expected;
  ASSERT_NE(expected.find("Shutting Down.."), std::string::npos) << expected;

  const fs::path file = MakeTemporaryFolder("terminal-transcript") / "said.txt";
  for (const std::string& to : {file.string(), std::string("-")}) {
    SCOPED_TRACE(to);
    TerminalRun run(Kitty(), VEXWIN_PATH, {"/NOINTRO"},
                    {{"VEXA_SPEED", "max"}, {"VEXA_TRANSCRIPT", to}});
    ASSERT_TRUE(run.fake.PumpUntil([&] { return fs::exists(run.snapshots / "0002.json"); }));
    run.fake.Type(std::string("BOSTON") + kEnter);
    ASSERT_TRUE(run.fake.PumpUntil([&] { return fs::exists(run.snapshots / "0004.json"); }));
    const std::size_t shownSoFar = run.fake.Output().size();
    run.fake.Type(kDown);
    ASSERT_TRUE(run.fake.PumpUntil([&] { return fs::exists(run.snapshots / "0005.json"); }));
    run.fake.Type(kEnter);  // Q-Quit
    const auto status = run.fake.WaitEnd();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    run.fake.PumpFor(100ms);
    ExpectGivenBack(run.fake, run.before, run.sttyBefore, "Q-Quit");
    const std::string output = run.fake.Output();
    const std::size_t left = output.rfind("\x1b[?1049l");
    ASSERT_NE(left, std::string::npos);
    ASSERT_GT(left, shownSoFar);
    if (to == "-") {
      // The terminal's line discipline turns each line feed into CR LF.
      std::string after = output.substr(left + std::strlen("\x1b[?1049l"));
      for (std::size_t at; (at = after.find("\r\n")) != std::string::npos;) after.erase(at, 1);
      EXPECT_EQ(after.substr(after.size() - std::min(after.size(), expected.size())), expected);
      EXPECT_EQ(output.find("BSTNMA02ED0"), output.find("BSTNMA02ED0", left))
          << "the transcript reached the terminal while it showed the screen";
      const auto closings = [&after] {
        int count = 0;
        for (std::size_t at = 0; (at = after.find("Shutting Down..", at)) != std::string::npos;
             ++at) {
          ++count;
        }
        return count;
      }();
      EXPECT_EQ(closings, 1) << after;
    } else {
      EXPECT_EQ(ReadWholeFile(file), expected);
      EXPECT_NE(run.MainScreenText().find("Shutting Down.."), std::string::npos)
          << "the closing screen stays in the terminal";
    }
  }
}

// A terminal that goes away ends the run as a hangup.
TEST(TerminalHostRun, ALostTerminalEndsTheRunAsAHangup) {
  TerminalRun run(Kitty(), VEXWIN_PATH, {"/NOINTRO"}, {});
  ASSERT_TRUE(run.fake.PumpUntil([&] { return fs::exists(run.snapshots / "0002.json"); }));
  run.fake.HangUp();
  const auto status = run.fake.WaitEnd();
  ASSERT_TRUE(status.has_value()) << "still running after its terminal went away";
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGHUP) << *status;
}

// tmux draws no sixel but keeps every cell: in it the finder's loading screen is
// its text and the prompt its half blocks, cell for cell, and the terminal is the
// host without a display there too.
TEST(TerminalHostInTmux, TheTextScreenAndHalfBlocksAreItsCells) {
  if (std::system("command -v tmux >/dev/null") != 0) GTEST_SKIP() << "tmux missing";
  TmuxServer tmux("vexa-terminal-host-test");
  const fs::path folder = MakeTemporaryFolder("tmux-run");
  const auto capture = [&] { return tmux.CapturePane(107, 38); };
  const fs::path snapshots = folder / "snapshots";
  tmux.Run("new-session -d -x 107 -y 38 'cd " + std::string(VEXA_DATA_DIR) +
           " && env -u DISPLAY -u WAYLAND_DISPLAY -u VEXA_VIDEO VEXA_SNAPSHOTS=" +
           snapshots.string() + " " + VEXWIN_PATH + " /NOINTRO'");
  const auto shown = [&](int number) -> std::optional<ShownSnapshot> {
    char stem[16];
    std::snprintf(stem, sizeof stem, "%04d.json", number);
    for (int i = 0; i < 200; ++i, usleep(50000)) {
      try {
        if (fs::exists(snapshots / stem)) return LoadShownSnapshot(snapshots / stem);
      } catch (const std::exception&) {
      }
    }
    return std::nullopt;
  };
  // Looked at until it is there: the frame goes out as the wait begins.
  const auto eventually = [](const std::function<std::string()>& difference) {
    std::string why;
    for (int i = 0; i < 40; ++i, usleep(50000)) {
      why = difference();
      if (why.empty()) break;
    }
    return why;
  };
  const auto loading = shown(1);
  ASSERT_TRUE(loading.has_value());
  EXPECT_EQ(eventually([&] { return TextScreenDifference(capture(), *loading); }), "");
  const auto prompt = shown(2);
  ASSERT_TRUE(prompt.has_value());
  const ScreenPlan plan = PlanScreen(ScreenMode::kGraphics, TerminalMode::kBlocks, {107, 38, 0, 0});
  ASSERT_EQ(plan.kind, ScreenPlan::Kind::kHalfBlocks);
  EXPECT_EQ(eventually([&] {
              const TerminalModel model = capture();
              std::string why;
              // With the cursor, and without: it blinks.
              for (const IndexedPicture& picture : {ShownPicture(*prompt), prompt->picture}) {
                IndexedPicture small;
                ScaleNearest(picture, plan.picture.width, plan.picture.height, small);
                why = HalfBlocksDifference(model, small, plan.row, plan.column);
                if (why.empty()) break;
              }
              return why;
            }),
            "");
  // Ctrl+C ends the run, and with it the session.
  tmux.Run("send-keys -t 0 C-c");
  for (int i = 0; i < 100 && tmux.HasSession(); ++i) usleep(50000);
  EXPECT_FALSE(tmux.HasSession()) << "still running after Ctrl+C";
}

}  // namespace
}  // namespace vexa::test
