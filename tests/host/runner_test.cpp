// The runner end to end: a small program run headless as its own process, with
// exit statuses, the failure line, the closing screen on standard output and the
// snapshots of every wait and of the end.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "tests/support/scenario.h"

namespace vexa::test {
namespace {

// Runs the probe program as its own process through RunScenario and compares what it leaves
// behind: exit status, standard output, standard error, printed jobs and snapshots. The first
// argument picks what the probe does, the key script feeds its waits, and VEXA_ variables in the
// environment set up the runner. RunProbe covers the plain case; a test that needs another speed
// or a special standard output fills in a Scenario itself. Snapshots come in event order, one as
// each wait begins and a last one for the end, so their count also shows how far the program got.
ScenarioResult RunProbe(std::vector<std::string> arguments, const std::string& keys = "",
                        std::map<std::string, std::string> environment = {}) {
  Scenario scenario;
  scenario.program = HOST_PROBE_PATH;
  scenario.arguments = std::move(arguments);
  scenario.keys = keys;
  scenario.environment = std::move(environment);
  return RunScenario(scenario);
}

// The script holds its keys until the first wait, so that wait's snapshot shows the prompt without
// the answer.
TEST(RunnerTest, NormalEndLeavesTheTextScreenOnStandardOutput) {
  const ScenarioResult result = RunProbe({"echo"}, "{wait}Ann{Enter}");
  EXPECT_EQ(result.exitStatus, 0);
  // The non-blank rows only, each without its trailing blanks.
  EXPECT_EQ(result.standardOutput, "Name? Ann\n  Hello Ann\n");
  EXPECT_EQ(result.standardError, "");
  ASSERT_EQ(result.snapshots.size(), 2u);
  EXPECT_EQ(result.snapshots[0].Event(), "readline");
  // The prompt's 6 characters and 74 blanks fill the 80 columns: no key of the script has been
  // echoed yet.
  EXPECT_EQ(result.snapshots[0].TextRow(1), "Name? " + std::string(74, ' '));
  EXPECT_EQ(result.Last().Event(), "exit");
  EXPECT_EQ(result.Last().info.at("exit_status"), 0);
  // Row 2 is blank and the greeting stands on row 4, yet standard output has the two lines
  // directly after each other. Blank rows are dropped there, while the snapshot keeps them.
  EXPECT_EQ(result.Last().TextRow(2), std::string(80, ' '));
  EXPECT_EQ(result.Last().TextRow(4), "  Hello Ann" + std::string(69, ' '));
}

TEST(RunnerTest, GraphicsEndIsSnapshotAsLeftThenTheTextScreenComesBack) {
  const ScenarioResult result = RunProbe({"graphics"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardOutput, "");  // a fresh text screen: nothing to keep
  ASSERT_EQ(result.snapshots.size(), 2u);
  const Snapshot& pause = result.snapshots[0];
  EXPECT_EQ(pause.Event(), "pause");
  EXPECT_EQ(pause.info.at("seconds"), 1);
  ASSERT_TRUE(pause.Graphics());
  // One byte for each of the 640 x 480 pixels.
  EXPECT_EQ(pause.attributes.size(), 307200u);
  EXPECT_EQ(pause.Pixel(20, 30), 4);
  EXPECT_EQ(pause.Pixel(9, 30), 0);
  // Drawing has cost no emulated time by the start of the pause, so the 18 ticks at the end come
  // from the one-second pause alone.
  EXPECT_EQ(pause.Ticks(), 0);
  EXPECT_TRUE(std::filesystem::exists(pause.png));
  const Snapshot& exit = result.Last();
  EXPECT_EQ(exit.Event(), "exit");
  // The last snapshot is taken before the text screen comes back. It therefore still shows
  // graphics and has no text rows, although the process goes on to end in text mode.
  EXPECT_TRUE(exit.Graphics());
  EXPECT_EQ(exit.Ticks(), 18);
  EXPECT_FALSE(exit.info.contains("text"));
}

// Runs the same drawing at both speeds and reads the clock as the pause begins, when only the work
// before it can have been charged.
TEST(RunnerTest, AuthenticSpeedChargesDrawingTimeAndMaxChargesNone) {
  Scenario scenario;
  scenario.program = HOST_PROBE_PATH;
  scenario.arguments = {"busy"};
  for (const bool maxSpeed : {true, false}) {
    scenario.maxSpeed = maxSpeed;
    const ScenarioResult result = RunScenario(scenario);
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    const auto pauses = result.Events("pause");
    ASSERT_EQ(pauses.size(), 1u);
    if (maxSpeed) {
      EXPECT_EQ(pauses[0]->Ticks(), 0);
    } else {
      EXPECT_GT(pauses[0]->Ticks(), 0);
    }
    // The speed setting changes what drawing costs, not what a wait costs: from the pause to the
    // end 18 ticks pass in both runs.
    EXPECT_EQ(result.Last().Ticks(), pauses[0]->Ticks() + 18) << "max speed " << maxSpeed;
  }
}

TEST(RunnerTest, RefusalEndsWithOneLineOnStandardErrorAndStatus1) {
  const ScenarioResult result = RunProbe({"refuse"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardOutput, "before the refusal\n");
  // A search from the end that may start no later than position 0 finds the text only as a prefix,
  // so 0 means the message begins with the program's name.
  EXPECT_EQ(result.standardError.rfind("host_probe: ", 0), 0u) << result.standardError;
  EXPECT_NE(result.standardError.find("99"), std::string::npos) << result.standardError;
  // The first line break is also the last character, which makes the message exactly one line. An
  // empty string would pass this too, since npos equals 0 - 1 in this type; the prefix check above
  // rules that out.
  EXPECT_EQ(result.standardError.find('\n'), result.standardError.size() - 1);
  // The refusal comes before any wait, so the failure snapshot is the only one.
  ASSERT_EQ(result.snapshots.size(), 1u);
  EXPECT_EQ(result.Last().Event(), "failure");
  EXPECT_EQ(result.Last().info.at("exit_status"), 1);
}

TEST(RunnerTest, UsedUpKeyScriptEndsWithStatus2AfterAnExhaustedSnapshot) {
  const ScenarioResult result = RunProbe({"traps"}, "{wait}{Up}x{Down}{wait}{Down}");
  // Running out of keys has a status of its own, apart from the normal end's 0 and a failure's 1.
  // It writes no message, and the text screen is still put on standard output.
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.standardOutput, "trap 20\ntrap 21\n");
  EXPECT_EQ(result.standardError, "");
  EXPECT_EQ(result.Events("waitkeytrap").size(), 3u);
  // Three trap waits and the snapshot of the end.
  ASSERT_EQ(result.snapshots.size(), 4u);
  EXPECT_EQ(result.Last().Event(), "exhausted");
  EXPECT_EQ(result.Last().info.at("exit_status"), 2);
  EXPECT_EQ(result.Last().TextRow(2), "trap 21" + std::string(73, ' '));
}

TEST(RunnerTest, ProgramThatReturnsIsAFailure) {
  const ScenarioResult result = RunProbe({"return"});
  EXPECT_EQ(result.exitStatus, 1);
  // A plain return takes the same path as a refusal, with status 1, one line on standard error and
  // a failure snapshot; the program has to end through EndProgram to get status 0.
  EXPECT_EQ(result.standardError, "host_probe: program ended without EndProgram\n");
  EXPECT_EQ(result.Last().Event(), "failure");
}

TEST(RunnerTest, CommandLineIsTheArgumentsJoinedWithBlanks) {
  // The second argument brings two blanks of its own and the joining adds one, so three stand
  // before /NOINTRO. The blank inside the last argument looks like any other afterwards, and
  // letters arrive in upper case.
  const ScenarioResult result = RunProbe({"commandline", "  /nointro", "b c"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardOutput, "[COMMANDLINE   /NOINTRO B C]\n");
}

TEST(RunnerTest, PrintJobsEndAtWaitsAndAFailedJobMakesTheEndAFailure) {
  const ScenarioResult printed = RunProbe({"print"});
  EXPECT_EQ(printed.exitStatus, 0);
  EXPECT_EQ(printed.printed, "first job\r\nsecond job\r\n");

  // The first job passes the check, the second fails it as the run ends.
  const ScenarioResult failed = RunProbe({"print"}, "", {{"VEXA_PRINTER", "|grep -q first"}});
  EXPECT_EQ(failed.exitStatus, 1);
  EXPECT_EQ(failed.standardError.rfind("host_probe: ", 0), 0u) << failed.standardError;
  // The pause snapshot shows that the first job got through and the program went on. The failed
  // second job then turns what would have been the exit snapshot into a failure.
  ASSERT_EQ(failed.snapshots.size(), 2u);
  EXPECT_EQ(failed.snapshots[0].Event(), "pause");
  EXPECT_EQ(failed.Last().Event(), "failure");
  EXPECT_EQ(failed.Last().info.at("exit_status"), 1);
}

// Each case sets one bad value and expects the whole message. The position in a key script counts
// from 1: in ab{Foo} the brace is the third character. Paths below /dev/null fail for every user,
// root included, because it is not a directory.
TEST(RunnerTest, BadSettingsAreRefusedBeforeTheProgramStarts) {
  const struct {
    const char* variable;
    const char* value;
    const char* message;
  } cases[] = {
      {"VEXA_VIDEO", "tty",
       "host_probe: VEXA_VIDEO must be \"window\", \"terminal\" or \"headless\", not \"tty\"\n"},
      {"VEXA_TERMINAL", "vt100",
       "host_probe: VEXA_TERMINAL must be \"kitty\", \"sixel\", \"blocks\" or \"text\", not "
       "\"vt100\"\n"},
      {"VEXA_SPEED", "fast",
       "host_probe: VEXA_SPEED must be \"authentic\" or \"max\", not \"fast\"\n"},
      {"VEXA_KEYS", "ab{Foo}", "host_probe: bad key script token \"{Foo}\" at position 3\n"},
      {"VEXA_SNAPSHOTS", "/dev/null/snapshots",
       "host_probe: cannot create the snapshot folder /dev/null/snapshots: Not a directory\n"},
      {"VEXA_TRANSCRIPT", "/dev/null/transcript",
       "host_probe: cannot write the transcript /dev/null/transcript: Not a directory\n"},
  };
  for (const auto& c : cases) {
    const ScenarioResult result = RunProbe({"echo"}, "", {{c.variable, c.value}});
    EXPECT_EQ(result.exitStatus, 1) << c.variable;
    EXPECT_EQ(result.standardError, c.message);
    EXPECT_EQ(result.standardOutput, "") << c.variable;
    // The echo action waits for a line, which would have left a snapshot; none means the program
    // did not get that far.
    EXPECT_TRUE(result.snapshots.empty()) << c.variable;
  }
}

// A stop signal ends the run at the next stop check, wherever the program is, with
// the status a shell reports for it; the text screen it left stays in the terminal,
// a graphics screen leaves nothing; what a file printer was sent stays there.
TEST(RunnerTest, AStopSignalEndsTheRunWithStatus128PlusItsNumber) {
  const struct {
    int signal;
    const char* where;
    const char* standardOutput;
  } cases[] = {
      {SIGINT, "text", "before the stop\n"},      {SIGTERM, "text", "before the stop\n"},
      {SIGHUP, "text", "before the stop\n"},      {SIGTERM, "graphics", ""},
      {SIGINT, "reading", "before the stop\n"},   {SIGHUP, "printing", "before the stop\n"},
      {SIGQUIT, "text", "before the stop\n"},     {SIGUSR1, "reading", "before the stop\n"},
      {SIGUSR2, "printing", "before the stop\n"}, {SIGALRM, "graphics", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + " while " + c.where);
    // The signal's number is passed as text taken from this platform's own constant, since numbers
    // such as SIGUSR1's differ between systems.
    const ScenarioResult result = RunProbe({"stop", std::to_string(c.signal), c.where});
    // SIGINT is 2 and gives 130, SIGTERM is 15 and gives 143.
    EXPECT_EQ(result.exitStatus, 128 + c.signal);
    EXPECT_EQ(result.standardOutput, c.standardOutput);
    // A stop is not reported as a failure: no message, and a snapshot event of its own below.
    EXPECT_EQ(result.standardError, "");
    ASSERT_FALSE(result.snapshots.empty());
    EXPECT_EQ(result.Last().Event(), "stopped");
    EXPECT_EQ(result.Last().info.at("exit_status"), 128 + c.signal);
    // The job goes no further than the stop: nothing is sent after it.
    EXPECT_EQ(result.printed, std::string(c.where) == "printing" ? "the job so far\r\n" : "");
  }
}

TEST(RunnerTest, AClosingScreenThatCannotBeWrittenIsAFailure) {
  const struct {
    const char* what;
    bool closedPipe;
    const char* message;
  } cases[] = {
      {"a full device", false,
       "host_probe: cannot write the closing screen to standard output: No space left on "
       "device\n"},
      {"a pipe nobody reads", true,
       "host_probe: cannot write the closing screen to standard output: Broken pipe\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scenario scenario;
    scenario.program = HOST_PROBE_PATH;
    scenario.arguments = {"echo"};
    scenario.keys = "{wait}Ann{Enter}";
    if (c.closedPipe) {
      // Writing to a pipe without a reader raises SIGPIPE, which by default kills the process. The
      // expected message and status 1 therefore also show that the runner survives the signal and
      // sees the failed write itself.
      scenario.standardOutputToClosedPipe = true;
    } else {
      // Every write to /dev/full fails with "No space left on device", so no real disk has to be
      // filled.
      scenario.standardOutputTo = "/dev/full";
    }
    const ScenarioResult result = RunScenario(scenario);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardError, c.message);
  }
  // Nothing to write, nothing to fail: a run that ends on the graphics screen.
  Scenario graphics;
  graphics.program = HOST_PROBE_PATH;
  graphics.arguments = {"graphics"};
  graphics.standardOutputTo = "/dev/full";
  EXPECT_EQ(RunScenario(graphics).exitStatus, 0);
}

// The transcript says what the screens said: text printed on the graphics screen,
// the text screen the run leaves. On standard output the closing screen is its
// last lines, once; to a file it is there too, and on standard output as ever.
TEST(RunnerTest, TheTranscriptHoldsWhatTheScreensSaid) {
  const std::filesystem::path folder = MakeTemporaryFolder("transcript");
  const struct {
    const char* action;
    const char* keys;
    const char* transcript;
  } cases[] = {
      {"echo", "{wait}Ann{Enter}", "Name? Ann\n  Hello Ann\n"},
      {"graphics", "", "gone with the graphics screen\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    // A dash sends the transcript to standard output, where the closing screen goes as well. For
    // echo both are the same two lines, and the exact comparison catches them being written twice.
    const ScenarioResult out = RunProbe({c.action}, c.keys, {{"VEXA_TRANSCRIPT", "-"}});
    EXPECT_EQ(out.exitStatus, 0) << out.standardError;
    EXPECT_EQ(out.standardOutput, c.transcript);
    const std::filesystem::path file = folder / (std::string(c.action) + ".txt");
    const ScenarioResult filed = RunProbe({c.action}, c.keys, {{"VEXA_TRANSCRIPT", file.string()}});
    EXPECT_EQ(filed.exitStatus, 0) << filed.standardError;
    EXPECT_EQ(ReadWholeFile(file), c.transcript);
    // A third run without a transcript gives the reference: for graphics that is an empty output,
    // though the file holds a line.
    EXPECT_EQ(filed.standardOutput, RunProbe({c.action}, c.keys).standardOutput);
  }
}

TEST(RunnerTest, ATranscriptThatCannotBeWrittenIsAFailure) {
  Scenario full;
  full.program = HOST_PROBE_PATH;
  full.arguments = {"echo"};
  full.keys = "{wait}Ann{Enter}";
  full.environment["VEXA_TRANSCRIPT"] = "/dev/full";
  const ScenarioResult toFull = RunScenario(full);
  EXPECT_EQ(toFull.exitStatus, 1);
  EXPECT_EQ(toFull.standardError,
            "host_probe: cannot write the transcript /dev/full: No space left on device\n");
  // The status is 1 although the last snapshot says exit, so a test of the transcript has to look
  // at the status and not at the snapshot.
  EXPECT_EQ(toFull.Last().Event(), "exit");  // the host finished first

  // The copy keeps the program and keys; only the transcript's destination and standard output
  // change.
  Scenario closed = full;
  closed.environment["VEXA_TRANSCRIPT"] = "-";
  closed.standardOutputToClosedPipe = true;
  const ScenarioResult toClosedPipe = RunScenario(closed);
  EXPECT_EQ(toClosedPipe.exitStatus, 1);
  EXPECT_EQ(toClosedPipe.standardError,
            "host_probe: cannot write the transcript to standard output: Broken pipe\n");
}

// The reply "  Hello " takes 8 of the 80 columns, which leaves 72 for the first x's; the rest of
// the 255 wrap onto the next rows. That is why the check looks for 72 of them before the line
// break.
TEST(RunnerTest, AKeyScriptGroupLongerThanTheKeyboardQueueArrivesWhole) {
  // 5000 characters are 10000 queue entries, and the Enter comes after all of them.
  const ScenarioResult result = RunProbe({"echo"}, "{wait}" + std::string(5000, 'x') + "{Enter}");
  // Had the Enter been lost, the line would not have ended and the used-up script would have given
  // status 2.
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(result.Last().Event(), "exit");
  // The line holds the 255 characters a line may have.
  EXPECT_NE(result.standardOutput.find("Hello " + std::string(72, 'x') + "\n"), std::string::npos)
      << result.standardOutput;
}

}  // namespace
}  // namespace vexa::test
