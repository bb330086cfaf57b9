// The real-time host over a device whose clock the test drives (fake_device.h):
// how long waits and paced drawing take in real time, what is typed and what the
// host keeps for itself, the cursor's blink, the announcements, the ways a run
// ends, and the records it leaves.
#include "host/realtime_host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/capture.h"
#include "host/headless/headless_host.h"
#include "machine/clock.h"
#include "machine/emulated_time.h"
#include "machine/keyboard.h"
#include "machine/services.h"
#include "machine/text_layer.h"
#include "tests/host/fake_device.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/scenario.h"

namespace vexa::test {
namespace {

using RealtimeHostTest = MachineTest;

// The host over a fake device, installed; the device's log to look at.
std::shared_ptr<FakeDeviceLog> InstallRealtimeHost(RealtimeSettings settings = {},
                                                   TurnSource turns = TurnSource::kEveryStopCheck,
                                                   bool deviceBlinks = false) {
  auto log = std::make_shared<FakeDeviceLog>();
  InstallHost(MakeRealtimeHost(std::make_unique<FakeDevice>(log, turns, deviceBlinks),
                               std::move(settings)));
  return log;
}

// Real time from the clock units `units` later, as the host maps them.
DeviceTime RealTimeOf(std::int64_t units) {
  return RealtimeClock(0, 0).TimeOf(units);
}

KeyPress Press(
    int scanCode, void (*change)(KeyPress&) = [](KeyPress&) {}) {
  KeyPress press{.scanCode = scanCode};
  change(press);
  return press;
}

TEST(RealtimeClockTest, MapsRealTimeAndClockUnitsExactlyBothWays) {
  constexpr DeviceTime kYear = DeviceTime{365} * 24 * 3600 * kSecond;
  const struct {
    DeviceTime start;
    std::int64_t startUnits;
  } clocks[] = {{0, 0}, {123'456'789, 987'654}, {kYear, 3 * kUnitsPerTick + 5}};
  for (const auto& c : clocks) {
    const RealtimeClock clock(c.start, c.startUnits);
    // Whole seconds are whole seconds, a year on as at the start: nothing drifts.
    EXPECT_EQ(clock.UnitsAt(c.start + kSecond), c.startUnits + kUnitsPerSecond);
    EXPECT_EQ(clock.UnitsAt(c.start + kYear),
              c.startUnits + std::int64_t{365} * 24 * 3600 * kUnitsPerSecond);
    const std::int64_t laters[] = {0,
                                   1,
                                   kUnitsPerTick,
                                   18 * kUnitsPerTick + 7,
                                   kUnitsPerSecond / 60,
                                   400 * kUnitsPerSecond + 3,
                                   std::int64_t{20} * 365 * 24 * 3600 * kUnitsPerSecond};
    for (const std::int64_t later : laters) {
      const std::int64_t units = c.startUnits + later;
      const DeviceTime at = clock.TimeOf(units);
      SCOPED_TRACE(std::to_string(later) + " units on");
      // TimeOf is the first moment that reaches the units.
      EXPECT_GE(clock.UnitsAt(at), units);
      EXPECT_LT(clock.UnitsAt(at - 1), units);
    }
  }
}

TEST_F(RealtimeHostTest, APauseLastsItsTicksOfRealTimeFromWhenItBegins) {
  const struct {
    Speed speed;
    DeviceTime workBefore;  // the program ran this long without waiting first
    int seconds;
  } cases[] = {
      {Speed::kMax, 0, 2},
      // The clock stands still at max speed: the pause must not be cut short by
      // the real time the work before it took.
      {Speed::kMax, 1900 * kMs, 2},
      {Speed::kMax, 30 * kSecond, 1},
      {Speed::kAuthentic, 3 * kSecond, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.workBefore / kMs) + " ms of work, then Pause " +
                 std::to_string(c.seconds) + (c.speed == Speed::kMax ? " at max speed" : ""));
    ResetRunState();
    SetSpeed(c.speed);
    const auto log = InstallRealtimeHost();
    log->now += c.workBefore;
    const DeviceTime begins = log->now;
    Pause(c.seconds);
    const DeviceTime ticks = RealTimeOf(std::int64_t{PauseTicks(c.seconds)} * kUnitsPerTick);
    EXPECT_NEAR(static_cast<double>(log->now - begins), static_cast<double>(ticks), 2.0);
  }
}

TEST_F(RealtimeHostTest, PacedDrawingRunsAtMostAFrameAheadAndBanksNoTimeFromSlowDrawing) {
  SetSpeed(Speed::kAuthentic);
  const auto log = InstallRealtimeHost();
  const RealtimeClock clock(0, 0);
  const auto aheadOfRealTime = [&] { return ClockUnits() - clock.UnitsAt(log->now); };

  const auto draw = [] {
    for (int i = 0; i < 200; ++i) BusyCount(2000);
  };
  draw();
  const std::int64_t drawingTime = ClockUnits();
  ASSERT_GT(drawingTime, 10 * kFrameUnits);  // enough to be paced
  EXPECT_LE(aheadOfRealTime(), kFrameUnits);
  EXPECT_GE(aheadOfRealTime(), 0);
  EXPECT_GE(log->now, RealTimeOf(drawingTime - kFrameUnits));

  // Drawing that took far longer in real time than it was charged: the clock
  // comes up to real time, so the same drawing after it takes its time again
  // (all but its first step's, which the clock coming up takes in).
  log->now += 5 * kSecond;
  const DeviceTime realBefore = log->now;
  draw();
  EXPECT_LE(aheadOfRealTime(), kFrameUnits);
  EXPECT_GE(log->now - realBefore, RealTimeOf(drawingTime - drawingTime / 200 - 3 * kFrameUnits));
}

TEST_F(RealtimeHostTest, WhileTheProgramRunsWithoutWaitingTheHostGetsItsTurn) {
  // Without threads, every stop check asks; a turn comes once 50 ms passed since
  // the device last ran, shows the screen and takes the input.
  {
    const auto log = InstallRealtimeHost();
    log->Arrives(125 * kMs, DeviceInput::Character('k'));
    const std::size_t framesBefore = log->frames.size();
    for (int step = 0; step < 30 && TheMachine().keyboard.queue.empty(); ++step) {
      log->now += 5 * kMs;  // the program's work
      BusyCount(1);         // a stop check
    }
    ASSERT_EQ(TheMachine().keyboard.queue.size(), 1u);
    EXPECT_EQ(log->now, 150 * kMs);  // the third turn
    std::vector<DeviceTime> turns;
    for (std::size_t i = framesBefore; i < log->frames.size(); ++i) {
      turns.push_back(log->frames[i].at / kMs);
    }
    EXPECT_EQ(turns, (std::vector<DeviceTime>{50, 100, 150}));
  }
  // With a thread, it asks for the turn while the program runs; the turn takes
  // the input that came.
  ResetRunState();
  const auto log = InstallRealtimeHost({}, TurnSource::kTickerThread);
  log->Arrives(0, DeviceInput::Character('k'));
  for (int step = 0; step < 5000 && TheMachine().keyboard.queue.empty(); ++step) {
    BusyCount(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(TheMachine().keyboard.queue.size(), 1u);
  InstallHost(nullptr);  // the ticker is stopped with the host
  EXPECT_EQ(log->restores, 1);
}

TEST_F(RealtimeHostTest, TypesTheKeyScriptAsWaitsBeginThenThePersonAtTheKeyboard) {
  RealtimeSettings settings;
  settings.keys = ParseKeyScript("a{wait}Ann{Enter}{wait}" + std::string(5000, 'x') + "{Enter}");
  const auto log = InstallRealtimeHost(std::move(settings));
  // Group 0 is typed ahead, before the program's first wait.
  const auto first = TakeQueuedKey();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->press.scanCode, 30);
  TakeQueuedKey();  // its character
  EXPECT_EQ(ReadLine(), "Ann");
  // A group longer than the keyboard queue arrives whole as the line takes it.
  EXPECT_EQ(ReadLine().find_first_not_of('x'), std::string::npos);
  // The script is used up: the device's keys are read, when they come.
  log->Arrives(700 * kMs, DeviceInput::Character('B'));
  log->Arrives(800 * kMs, DeviceInput::Key(Press(scan::kEnter), false));
  const DeviceTime before = log->now;
  EXPECT_EQ(ReadLine(), "B");
  EXPECT_EQ(log->now - before, 800 * kMs);
  EXPECT_EQ(log->waitsBegun, 3);
}

// For test drivers: once the script is used up, a wait that only a key could end
// ends the run as headless does, while a pause still runs out, and keys the
// script left in the queue are still read.
TEST_F(RealtimeHostTest, AScriptThatRunsOutEndsTheRunWhenAskedTo) {
  RealtimeSettings settings;
  settings.keys = ParseKeyScript("Ann{Enter}{wait}x");
  settings.endWhenKeysRunOut = true;
  const auto log = InstallRealtimeHost(std::move(settings));
  EXPECT_EQ(ReadLine(), "Ann");
  Pause(18);  // cut short by the script's x, typed as it begins
  Pause(1);   // runs out on its own
  EXPECT_THROW(ReadLine(), ScriptExhausted);
  EXPECT_EQ(log->waitsBegun, 4);
}

// Takes Ctrl+F5 as the capture does, announcing it.
class CtrlF5Records final : public RunRecords {
 public:
  explicit CtrlF5Records(RecordHooks hooks) : hooks_(std::move(hooks)) {}
  void WaitBegins(WaitKind, int) override {}
  bool TakeKey(const KeyPress& press, bool) override {
    if (press.scanCode != 63 || !press.ctrl) return false;
    hooks_.announce("saved it");
    return true;
  }
  void FrameShown() override {}
  void RunEnds(EndKind, int) override { ++runEnds; }
  static inline int runEnds = 0;

 private:
  RecordHooks hooks_;
};

RealtimeSettings WithCtrlF5Records() {
  RealtimeSettings settings;
  settings.records = [](RecordHooks hooks) { return std::make_unique<CtrlF5Records>(hooks); };
  return settings;
}

TEST_F(RealtimeHostTest, TheHostKeysAreTakenFirstAndTheRestGoToTheProgram) {
  const auto alt = [](KeyPress& p) { p.alt = true; };
  const auto ctrl = [](KeyPress& p) { p.ctrl = true; };
  const auto shift = [](KeyPress& p) { p.shift = true; };
  const auto keypadAlt = [](KeyPress& p) {
    p.alt = true;
    p.extended = true;
  };
  const struct {
    const char* name;
    KeyPress press;
    bool repeat;
    bool withRecords;
    int toggles;     // full screen toggled this often
    bool delivered;  // the program got the key (and its pause ended)
  } cases[] = {
      {"Alt+Enter", Press(scan::kEnter, alt), false, false, 1, false},
      {"Alt+keypad Enter", Press(scan::kEnter, keypadAlt), false, false, 1, false},
      {"F11", Press(87), false, false, 1, false},
      {"F11 held", Press(87), true, false, 0, false},
      {"Shift+F11", Press(87, shift), false, false, 0, true},
      {"Enter", Press(scan::kEnter), false, false, 0, true},
      {"Ctrl+F5 with the capture", Press(63, ctrl), false, true, 0, false},
      {"Ctrl+F5 without", Press(63, ctrl), false, false, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetRunState();
    const auto log = InstallRealtimeHost(c.withRecords ? WithCtrlF5Records() : RealtimeSettings{});
    log->Arrives(100 * kMs, DeviceInput::Key(c.press, c.repeat));
    const DeviceTime before = log->now;
    Pause(1);
    EXPECT_EQ(log->fullScreenToggles, c.toggles);
    EXPECT_EQ(TheMachine().keyboard.keyDownCount, c.delivered ? 1u : 0u);
    // Only a key the program got ends its pause early.
    EXPECT_EQ(log->now - before < 200 * kMs, c.delivered);
  }
}

// Ctrl+Shift+C puts what the screen says on the device's clipboard and says so
// (on the device and to the host's teller), once however long it is held; the
// program never sees it.
TEST_F(RealtimeHostTest, TheCopyKeyPutsWhatTheScreenSaysOnTheClipboard) {
  const auto ctrlShift = [](KeyPress& p) {
    p.ctrl = true;
    p.shift = true;
  };
  const auto ctrlAltShift = [](KeyPress& p) { p.ctrl = p.alt = p.shift = true; };
  const auto ctrl = [](KeyPress& p) { p.ctrl = true; };
  const std::string textScreen = "Name? Ann\n" + std::string(24, '\n');
  const struct {
    const char* name;
    void (*screen)();
    KeyPress press;
    bool repeat;
    std::optional<std::string> refusal;
    std::vector<std::string> clipboard;
    const char* said;  // "" for nothing
  } cases[] = {
      {"the text screen, as its 25 rows",
       [] { PrintText("Name? Ann", true); },
       Press(46, ctrlShift),
       false,
       std::nullopt,
       {textScreen},
       "copied 25 lines of text"},
      {"the graphics screen, a line per row of letters",
       [] {
         SetGraphicsMode();
         LocateCursor(3, 5);
         PrintText("ROW THREE   ", false);
       },
       Press(46, ctrlShift),
       false,
       std::nullopt,
       {"ROW THREE\n"},
       "copied 1 line of text"},
      {"held, it copies nothing more",
       [] { PrintText("Name? Ann", true); },
       Press(46, ctrlShift),
       true,
       std::nullopt,
       {},
       ""},
      {"a blank screen: nothing to copy",
       [] { SetGraphicsMode(); },
       Press(46, ctrlShift),
       false,
       std::nullopt,
       {},
       "nothing to copy: the screen shows no text"},
      {"a device whose clipboard refuses",
       [] { PrintText("Name? Ann", true); },
       Press(46, ctrlShift),
       false,
       "no X selection",
       {},
       "no copy: no X selection"},
      {"Ctrl+C is the program's",
       [] { PrintText("Name? Ann", true); },
       Press(46, ctrl),
       false,
       std::nullopt,
       {},
       ""},
      {"so is Ctrl+Alt+Shift+C",
       [] { PrintText("Name? Ann", true); },
       Press(46, ctrlAltShift),
       false,
       std::nullopt,
       {},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetRunState();
    c.screen();
    std::vector<std::string> told;
    RealtimeSettings settings;
    settings.tell = [&told](const std::string& message) { told.push_back(message); };
    const auto log = InstallRealtimeHost(std::move(settings));
    log->clipboardRefusal = c.refusal;
    log->Arrives(100 * kMs, DeviceInput::Key(c.press, c.repeat));
    Pause(1);
    EXPECT_EQ(log->clipboard, c.clipboard);
    const std::vector<std::string> said =
        std::string(c.said).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.said};
    EXPECT_EQ(told, said);
    if (!said.empty()) {
      ASSERT_FALSE(log->announcements.empty());
      EXPECT_EQ(log->announcements.front(), c.said);
    }
    const bool taken = c.press.shift && !c.press.alt;
    EXPECT_EQ(TheMachine().keyboard.keyDownCount, taken ? 0u : 1u);
  }
}

// A device that reads the screen out hears what changed, with the frames and at
// the waits, a long run of lines summed up; a device that does not costs the
// machine nothing: nobody follows the text log.
TEST_F(RealtimeHostTest, ADeviceThatReadsOutHearsWhatTheScreenSays) {
  {
    const auto quiet = InstallRealtimeHost();
    EXPECT_FALSE(FollowingTextLog());
  }
  auto log = std::make_shared<FakeDeviceLog>();
  log->readsOut = true;
  InstallHost(MakeRealtimeHost(std::make_unique<FakeDevice>(log, TurnSource::kEveryStopCheck),
                               RealtimeSettings{}));
  PrintText("Loading", true);
  Pause(1);
  EXPECT_EQ(log->readOut, std::vector<std::string>{"Loading"});
  SetGraphicsMode();
  for (int n = 1; n <= 25; ++n) PrintText("MATCH " + std::to_string(n), true);
  LocateCursor(14, 25);
  log->Arrives(10 * kMs, DeviceInput::Character('A'));
  log->Arrives(20 * kMs, DeviceInput::Key(Press(scan::kEnter), false));
  EXPECT_EQ(ReadLine(), "A");
  std::vector<std::string> heard = {"Loading"};
  for (int n = 1; n <= 10; ++n) heard.push_back("MATCH " + std::to_string(n));
  heard.insert(heard.end(), {"and 14 more lines", "MATCH 25", "A"});
  EXPECT_EQ(log->readOut, heard);
  SetTextMode();
  PrintText("Shutting Down..", true);
  TheHost().Finish(EndKind::kExit, 0);
  EXPECT_EQ(log->readOut.back(), "Shutting Down..");
}

TEST_F(RealtimeHostTest, TheLineCursorBlinksOnTheSameFrameWhileTheLineIsRead) {
  const auto log = InstallRealtimeHost({}, TurnSource::kTickerThread);
  LocateCursor(3, 7);
  log->Arrives(1100 * kMs, DeviceInput::Key(Press(scan::kEnter), false));
  const std::size_t framesBefore = log->frames.size();
  ReadLine();
  std::vector<std::pair<DeviceTime, bool>> blinks;
  for (std::size_t i = framesBefore; i < log->frames.size(); ++i) {
    const auto& frame = log->frames[i];
    if (frame.at == 0) {
      // The frames as the line is read: its cell underlined in the text colour.
      ASSERT_TRUE(frame.cursor.has_value());
      EXPECT_EQ(*frame.cursor, (CursorBox{.left = 54,
                                          .top = 46,
                                          .width = 9,
                                          .height = 2,
                                          .red = 170,
                                          .green = 170,
                                          .blue = 170}));
      continue;
    }
    if (frame.at >= 1100 * kMs) break;  // the line ended
    EXPECT_FALSE(frame.pixelsChanged);
    blinks.emplace_back(frame.at / kMs, frame.cursor.has_value());
  }
  const std::vector<std::pair<DeviceTime, bool>> expected = {
      {250, false}, {500, true}, {750, false}, {1000, true}};
  EXPECT_EQ(blinks, expected);
  // Once the line is read it blinks no more, while the program runs on.
  const std::size_t framesAfter = log->frames.size();
  for (int turn = 0; turn < 4; ++turn) {
    log->now += 300 * kMs;
    TheHost().HandleEvents();
  }
  EXPECT_EQ(log->frames.size(), framesAfter);
  // The next frame has no cursor.
  TheHost().Finish(EndKind::kExit, 0);
  EXPECT_FALSE(log->frames.back().cursor.has_value());
}

// A device that blinks the cursor itself gets it with the line's frames and is
// never woken for a blink: the host sleeps until the key comes. Once the line is
// read it is told the cursor is gone.
TEST_F(RealtimeHostTest, ADeviceThatBlinksTheCursorItselfIsNotWokenForIt) {
  const auto log = InstallRealtimeHost({}, TurnSource::kEveryStopCheck, /*deviceBlinks=*/true);
  LocateCursor(3, 7);
  log->Arrives(1100 * kMs, DeviceInput::Key(Press(scan::kEnter), false));
  const std::size_t framesBefore = log->frames.size();
  const std::size_t sleepsBefore = log->sleptUntil.size();
  ReadLine();
  for (std::size_t i = framesBefore; i < log->frames.size(); ++i) {
    EXPECT_EQ(log->frames[i].at, 0);
    EXPECT_TRUE(log->frames[i].cursor.has_value());
  }
  ASSERT_GT(log->sleptUntil.size(), sleepsBefore);
  for (std::size_t i = sleepsBefore; i < log->sleptUntil.size(); ++i) {
    EXPECT_EQ(log->sleptUntil[i], kNever);
  }
  log->now += 300 * kMs;
  TheHost().HandleEvents();
  ASSERT_FALSE(log->frames.empty());
  EXPECT_FALSE(log->frames.back().cursor.has_value());
  EXPECT_FALSE(log->frames.back().pixelsChanged);
}

TEST_F(RealtimeHostTest, AnAnnouncementStaysTwoSecondsWhileTheProgramWaits) {
  const auto log = InstallRealtimeHost(WithCtrlF5Records());
  log->Arrives(100 * kMs, DeviceInput::Key(Press(63, [](KeyPress& p) { p.ctrl = true; }), false));
  Pause(5);
  ASSERT_EQ(log->announcements, (std::vector<std::string>{"saved it", ""}));
  // The host woke for the end of the announcement: 2 s after it was made.
  EXPECT_NE(std::find(log->sleptUntil.begin(), log->sleptUntil.end(), 2100 * kMs),
            log->sleptUntil.end());
}

TEST_F(RealtimeHostTest, ClosingTheDeviceEndsTheRunAsEndProgramDoes) {
  const auto log = InstallRealtimeHost();
  log->Arrives(10 * kMs, DeviceInput::Closed());
  try {
    Pause(5);
    ADD_FAILURE() << "the pause went on";
  } catch (const Stopped& stopped) {
    EXPECT_EQ(stopped.signalNumber, 0);
  }
  EXPECT_EQ(log->now, 10 * kMs);
}

TEST_F(RealtimeHostTest, TheDeviceIsRestoredOnceOnEveryWayOut) {
  {
    const auto log = InstallRealtimeHost();
    Pause(1);
    InstallHost(nullptr);
    EXPECT_EQ(log->restores, 1);
  }
  {
    // Making the host failed after the device was made.
    auto log = std::make_shared<FakeDeviceLog>();
    RealtimeSettings settings;
    settings.records = [](RecordHooks) -> std::unique_ptr<RunRecords> {
      Refuse("cannot record run.gif");
    };
    EXPECT_THROW(MakeRealtimeHost(std::make_unique<FakeDevice>(log, TurnSource::kTickerThread),
                                  std::move(settings)),
                 Refusal);
    EXPECT_EQ(log->restores, 1);
  }
  {
    // The device failed as the run ended: the records are completed all the same.
    CtrlF5Records::runEnds = 0;
    const auto log = InstallRealtimeHost(WithCtrlF5Records());
    log->failPresent = true;
    EXPECT_THROW(TheHost().Finish(EndKind::kExit, 0), Refusal);
    EXPECT_EQ(CtrlF5Records::runEnds, 1);
    InstallHost(nullptr);
    EXPECT_EQ(log->restores, 1);
  }
}

std::string FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Two screens, each waited on, and the end.
void SnapshotProgram() {
  SetGraphicsMode();
  FillBox(10, 20, 300, 200, 4);
  Pause(1);
  SetTextMode();
  PrintText("Name? ", false);
  ReadLine();
  TheHost().Finish(EndKind::kExit, 0);
}

TEST_F(RealtimeHostTest, SnapshotsAreTheFilesAHeadlessRunWrites) {
  const std::filesystem::path folder = MakeTemporaryFolder("realtime-snapshots");
  HeadlessSettings headless;
  headless.keys = ParseKeyScript("{wait}{wait}Ann{Enter}");
  headless.snapshotFolder = (folder / "headless").string();
  std::filesystem::create_directories(folder / "headless");
  InstallHost(MakeHeadlessHost(std::move(headless)));
  SnapshotProgram();

  ResetRunState();
  std::filesystem::create_directories(folder / "real");
  RealtimeSettings realtime;
  realtime.keys = ParseKeyScript("{wait}{wait}Ann{Enter}");
  CaptureSettings capture;
  capture.programName = "probe";
  capture.snapshotFolder = folder / "real";
  realtime.records = [capture](RecordHooks hooks) {
    return std::make_unique<Capture>(capture, std::move(hooks));
  };
  InstallRealtimeHost(std::move(realtime));
  SnapshotProgram();

  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder / "headless")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"0001.attr", "0001.json", "0001.png", "0002.json",
                                             "0002.png", "0003.json", "0003.png"}));
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(FileBytes(folder / "real" / name), FileBytes(folder / "headless" / name));
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "real" / "0004.json"));
}

}  // namespace
}  // namespace vexa::test
