// The printer targets that VEXA_PRINTER names, and the printer port's lines and
// jobs as they reach them.
#include "host/printer_targets.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "machine/printer.h"
#include "machine/services.h"
#include "machine/stop.h"
#include "tests/host/files_fixture.h"

namespace vexa::test {
namespace {

namespace fs = std::filesystem;

// Sets up the printer as the value `setting` of VEXA_PRINTER does (nullptr: unset).
void ConfigurePrinter(const char* setting) {
  UsePrinterTarget(MakePrinterTarget(
      setting != nullptr ? std::optional<std::string>(setting) : std::nullopt, "vexwin"));
}

// The printer setting that pipes each job into `command`.
std::string PipeTo(const std::string& command) {
  std::string setting = "|";
  setting += command;
  return setting;
}

// A print program for the tests: each run records its arguments and the bytes of
// its job in files named after its process id.
constexpr char kRecorderScript[] =
    "#!/bin/sh\n"
    "dir=$(dirname \"$0\")\n"
    "printf '%s\\n' \"$@\" > \"$dir/args.$$\"\n"
    "cat > \"$dir/job.$$\"\n";

// A spooler for the tests: it takes its whole input as the job and hands it on
// (job.PID becomes done.PID) only when the input ends. Its process id is left in
// pid.PID, and whatever it started is left running.
constexpr char kSpoolerScript[] =
    "#!/bin/sh\n"
    "dir=$(dirname \"$0\")\n"
    "echo $$ > \"$dir/pid.$$\"\n"
    "cat > \"$dir/job.$$\" && mv \"$dir/job.$$\" \"$dir/done.$$\"\n";

// A print program that never reads its input and never ends, even when asked to.
constexpr char kStuckScript[] =
    "#!/bin/sh\n"
    "trap '' TERM\n"
    "echo $$ > \"$(dirname \"$0\")/pid.$$\"\n"
    "while :; do sleep 1; done\n";

// Whether a process of the process group `group` is still running (not just
// waiting to be reaped by whoever inherited it).
bool GroupRunning(pid_t group) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = ReadWholeFile(entry.path() / "stat");
    const auto afterName = stat.rfind(')');
    if (afterName == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    int processGroup = 0;
    if (std::sscanf(stat.c_str() + afterName + 1, " %c %d %d", &state, &parent, &processGroup) ==
            3 &&
        processGroup == group && state != 'Z') {
      return true;
    }
  }
  return false;
}

// True once no process of the process group `group` runs: those the signal has
// not reached yet get a moment.
bool GroupGone(pid_t group) {
  for (int tries = 0; tries < 100 && GroupRunning(group); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return !GroupRunning(group);
}

class PrinterTargetTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    tools_ = folder_ / "tools";
    fs::create_directory(tools_);
  }

  // Installs a shell script under `name` in the tools folder and returns its path.
  std::string InstallScript(const std::string& name, const std::string& script = kRecorderScript) {
    WriteFile("tools/" + name, script);
    fs::permissions(tools_ / name, fs::perms::owner_all);
    return (tools_ / name).string();
  }

  // What the recorder's runs left, each run's files read whole, sorted.
  std::vector<std::string> Recorded(const std::string& prefix) const {
    return FilesStartingWith(tools_, prefix);
  }

  // The process id a print program left in pid.PID (0 before it wrote it).
  pid_t RecordedPid() const {
    const auto pids = Recorded("pid.");
    return pids.empty() ? 0 : static_cast<pid_t>(std::stol(pids.front()));
  }

  fs::path tools_;
};

TEST_F(PrinterTargetTest, AFileTargetGetsTheLinesAppendedAsTheJobGoes) {
  WriteFile("printed", "EARLIER\r\n");
  ConfigurePrinter((folder_ / "printed").c_str());
  PrinterLine("FIRST");
  EXPECT_EQ(ReadWholeFile("printed"), "EARLIER\r\nFIRST\r\n") << "written before the job ends";
  EndPrintJob();
  // A long job reaches the file in pieces while it runs, the rest when it ends.
  const std::string line(78, 'L');
  std::string job;
  for (int i = 0; i < 1000; ++i) {
    PrinterLine(line);
    job += line + "\r\n";
  }
  const std::string early = ReadWholeFile("printed");
  const std::string before = "EARLIER\r\nFIRST\r\n";
  EXPECT_GT(early.size(), before.size() + 64 * 1024) << "the first 64 KiB line by line";
  EXPECT_LT(early.size(), before.size() + job.size()) << "then 64 KiB at a time";
  EXPECT_EQ(early, (before + job).substr(0, early.size()));
  EndPrintJob();
  PrinterLine("NEXT JOB");
  EndPrintJob();
  EXPECT_EQ(ReadWholeFile("printed"), "EARLIER\r\nFIRST\r\n" + job + "NEXT JOB\r\n");
}

TEST_F(PrinterTargetTest, AFileTargetIsCreatedReadableByAll) {
  const mode_t previousMask = umask(0);
  ConfigurePrinter("created");
  PrinterLine("X");
  EndPrintJob();
  umask(previousMask);
  struct stat status {};
  ASSERT_EQ(stat("created", &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0644u);
}

TEST_F(PrinterTargetTest, EachJobIsPipedIntoANewProcess) {
  const std::string setting = PipeTo(InstallScript("record") + " --copies 1");
  ConfigurePrinter(setting.c_str());
  EndPrintJob();  // no job running: starts nothing
  EXPECT_TRUE(Recorded("job.").empty());
  PrinterLine("JOB ONE");
  EndPrintJob();
  PrinterLine("JOB TWO, LINE 1");
  PrinterLine(std::string(81, '2'));
  EndPrintJob();
  EXPECT_EQ(Recorded("job."), (std::vector<std::string>{
                                  "JOB ONE\r\n",
                                  "JOB TWO, LINE 1\r\n" + std::string(80, '2') + "\r\n2\r\n",
                              }));
  EXPECT_EQ(Recorded("args."), (std::vector<std::string>{"--copies\n1\n", "--copies\n1\n"}));
}

TEST_F(PrinterTargetTest, UnsetPrintsThroughTheSpoolerSilently) {
  InstallScript("lp");
  const std::string previousPath = getenv("PATH");
  setenv("PATH", (tools_.string() + ":" + previousPath).c_str(), 1);
  ConfigurePrinter(nullptr);
  PrinterLine("TO THE SPOOLER");
  EndPrintJob();
  setenv("PATH", previousPath.c_str(), 1);
  EXPECT_EQ(Recorded("job."), std::vector<std::string>{"TO THE SPOOLER\r\n"});
  EXPECT_EQ(Recorded("args."), std::vector<std::string>{"-s\n"});
}

// A print command is written as a user writes one for the shell: redirections,
// pipelines, quoted arguments with blanks in them. What is printed (the query,
// the lines found) reaches it only on its standard input, never as shell words.
TEST_F(PrinterTargetTest, TheCommandIsRunByTheShellWithTheJobOnItsInput) {
  const std::string record = InstallScript("record");
  struct Case {
    std::string command;
    std::string file;  // where the job goes
  };
  const std::vector<Case> cases = {
      {"cat > job.redirected", "job.redirected"},
      {"sh -c 'cat > job.quoted'", "job.quoted"},
      {"  tr a-z A-Z | cat >>job.piped  ", "job.piped"},
  };
  const std::string job = "$(touch made1) `touch made2`; touch made3 && echo \"$HOME\" > made4";
  for (const Case& commandCase : cases) {
    SCOPED_TRACE(commandCase.command);
    ConfigurePrinter(PipeTo(commandCase.command).c_str());
    PrinterLine(job);
    EndPrintJob();
    std::string want = job + "\r\n";
    if (commandCase.file == "job.piped") {
      std::transform(want.begin(), want.end(), want.begin(),
                     [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    }
    EXPECT_EQ(ReadWholeFile(commandCase.file), want);
  }
  ConfigurePrinter(PipeTo("'" + record + "' --title 'two words' \"and three more\" plain").c_str());
  PrinterLine(job);
  EndPrintJob();
  EXPECT_EQ(Recorded("args."),
            std::vector<std::string>{"--title\ntwo words\nand three more\nplain\n"});
  EXPECT_EQ(Recorded("job."), std::vector<std::string>{job + "\r\n"});
  for (const char* made : {"made1", "made2", "made3", "made4", "MADE1", "MADE2", "MADE3"}) {
    EXPECT_FALSE(fs::exists(made)) << made;
  }
}

TEST_F(PrinterTargetTest, RefusesAPrinterThatFails) {
  const std::string many(100000, 'L');  // more than a pipe holds
  struct Case {
    std::string setting;
    std::string text;
    std::string refusal;
  };
  const std::string killed = InstallScript("killed", "#!/bin/sh\nkill -KILL $$\n");
  WriteFile("tools/not-a-program", "plain text");
  const std::string notAProgram = (tools_ / "not-a-program").string();
  const std::vector<Case> cases = {
      {PipeTo(killed), "X", "cannot print: " + killed + " was ended by signal 9 (Killed)"},
      {"|kill -TERM $$", "X", "cannot print: kill -TERM $$ was ended by signal 15 (Terminated)"},
      {"|false", "X", "cannot print: false exited with status 1"},
      {"|false", many, "cannot print: false exited with status 1"},
      {"|cat >/dev/null; exit 3", "X", "cannot print: cat >/dev/null; exit 3 exited with status 3"},
      {"|true", many, "cannot print: cannot write to true: Broken pipe"},
      {"|no-such-print-program 2>/dev/null", "X",
       "cannot print: no-such-print-program 2>/dev/null: command not found"},
      {PipeTo(notAProgram + " 2>/dev/null"), "X",
       "cannot print: " + notAProgram + " 2>/dev/null: command cannot be run"},
      {"|", "X", "cannot print: no command is given after the |"},
      {"|  \t ", "X", "cannot print: no command is given after the |"},
      {"/dev/full", "X", "cannot print: cannot write to /dev/full: No space left on device"},
      {"no/such/folder/printed", "X",
       "cannot print: cannot open no/such/folder/printed: No such file or directory"},
  };
  for (const Case& failure : cases) {
    SCOPED_TRACE(failure.setting + " printing " + std::to_string(failure.text.size()) + " bytes");
    ConfigurePrinter(failure.setting.c_str());
    EXPECT_EQ(RefusalOf([&] {
                PrinterLine(failure.text);
                EndPrintJob();
              }),
              failure.refusal);
    EXPECT_EQ(RefusalOf(EndPrintJob), "(no refusal)") << "the failed job is over";
  }
}

// Runs printing to one file at once append whole lines, each write ending at a
// line end, so no line of one run lands inside a line of another.
TEST_F(PrinterTargetTest, RunsPrintingToOneFileAtOnceKeepTheirLinesWhole) {
  constexpr int kRuns = 16;
  constexpr int kLines = 20000;  // about 1 MB a run: many writes each
  const std::string command =
      "for run in $(seq 1 " + std::to_string(kRuns) +
      "); do (VEXA_VIDEO=headless VEXA_PRINTER=shared.txt '" HOST_PROBE_PATH "' print-lines $run " +
      std::to_string(kLines) + " >/dev/null 2>&1; echo $? >status.$run) & done; wait";
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (int run = 1; run <= kRuns; ++run) {
    EXPECT_EQ(ReadWholeFile("status." + std::to_string(run)), "0\n") << "run " << run;
  }
  // Each run's lines, in its order, whole: "R<run> L<line> " filled with x to
  // 20 + line % 60 characters.
  const std::string printed = ReadWholeFile("shared.txt");
  std::vector<int> next(kRuns + 1, 0);
  int broken = 0;
  std::size_t at = 0;
  while (at < printed.size()) {
    const std::size_t end = printed.find("\r\n", at);
    if (end == std::string::npos) {
      ++broken;
      break;
    }
    const std::string line = printed.substr(at, end - at);
    at = end + 2;
    int run = 0;
    int number = 0;
    int consumed = 0;
    const bool parsed = std::sscanf(line.c_str(), "R%d L%d %n", &run, &number, &consumed) == 2 &&
                        run >= 1 && run <= kRuns;
    std::string want;
    if (parsed) {
      want = "R" + std::to_string(run) + " L" + std::to_string(number) + " ";
      want.resize(static_cast<std::size_t>(20 + number % 60), 'x');
    }
    if (!parsed || line != want || number != next[static_cast<std::size_t>(run)]) {
      if (++broken <= 3) ADD_FAILURE() << "not a whole line: \"" << line.substr(0, 120) << "\"";
      continue;
    }
    ++next[static_cast<std::size_t>(run)];
  }
  EXPECT_EQ(broken, 0);
  for (int run = 1; run <= kRuns; ++run) {
    EXPECT_EQ(next[static_cast<std::size_t>(run)], kLines) << "the lines of run " << run;
  }
}

// A job cut short (the run stopped, a refusal elsewhere) is never handed on: its
// program is ended, with everything it started, before its input ends.
TEST_F(PrinterTargetTest, AJobLetGoOfNeverReachesTheSpoolerAsComplete) {
  ConfigurePrinter(PipeTo(InstallScript("spooler", kSpoolerScript)).c_str());
  PrinterLine("FIRST HALF");
  // The spooler has taken every byte sent so far, and waits for more.
  const std::vector<std::string> firstHalf = {"FIRST HALF\r\n"};
  for (int tries = 0; tries < 500 && Recorded("job.") != firstHalf; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(Recorded("job."), firstHalf);
  AbandonPrintJob();
  EXPECT_TRUE(GroupGone(RecordedPid()));
  EXPECT_TRUE(Recorded("done.").empty()) << "handed on as if complete";
  EXPECT_EQ(RefusalOf(EndPrintJob), "(no refusal)") << "the job is over";
}

// Writing to a program that never reads, and waiting for one that never ends:
// a stop ends both, and the program is gone (killed after a short grace, since
// this one ignores SIGTERM).
TEST_F(PrinterTargetTest, AStopEndsWritingToOrWaitingForAStuckProgram) {
  const std::string stuck = PipeTo(InstallScript("stuck", kStuckScript));
  const std::string many(300000, 'L');  // more than a pipe holds
  for (const bool writing : {true, false}) {
    SCOPED_TRACE(writing ? "writing" : "waiting");
    for (const auto& entry : fs::directory_iterator(tools_)) {
      if (entry.path().filename().string().starts_with("pid.")) fs::remove(entry.path());
    }
    ResetStopRequests();
    ConfigurePrinter(stuck.c_str());
    const StopLater stop(SIGINT, std::chrono::milliseconds(100));
    EXPECT_EQ(StopOf([&] {
                PrinterLine(writing ? many : "ONE LINE");
                EndPrintJob();
              }),
              SIGINT);
    ASSERT_NE(RecordedPid(), 0);
    EXPECT_TRUE(GroupGone(RecordedPid()));
    EXPECT_EQ(RefusalOf(EndPrintJob), "(no refusal)") << "the job is over";
  }
}

TEST_F(PrinterTargetTest, AFifoWithoutAReaderIsWaitedForUntilAStop) {
  ASSERT_EQ(mkfifo("printer.fifo", 0600), 0);
  ConfigurePrinter("printer.fifo");
  const StopLater stop(SIGHUP, std::chrono::milliseconds(50));
  EXPECT_EQ(StopOf([] { PrinterLine("NOBODY READS THIS"); }), SIGHUP);
}

}  // namespace
}  // namespace vexa::test
