// What a run may be started with besides the settings: standard streams closed
// (`vexwin <&- >&-`), and a limit on the size of the files it writes (ulimit -f).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/scenario.h"

namespace vexa::test {
namespace {

namespace fs = std::filesystem;

constexpr char kData[] = "BOSTMA01DS0  617-200  BOSTON, MA\r\nQUINMA01DS0  617-328  QUINCY, MA\r\n";
constexpr char kPrinted[] = "BOSTMA01DS0  617-200  BOSTON, MA\r\n";
// Search, print, quit: the run ends on the closing text screen.
constexpr char kSearchPrintQuit[] =
    "{wait}{wait}BOSTON{Enter}{wait}{wait}{Enter}{wait}{Down}{wait}{Enter}";
constexpr char kClosingScreenFailure[] =
    "vexwin: cannot write the closing screen to standard output: Bad file descriptor\n";

fs::path FolderWithData(const std::string& data) {
  const fs::path folder = MakeTemporaryFolder("vexa-started");
  std::ofstream(folder / "lum.dat", std::ios::binary) << data;
  return folder;
}

// A closed standard stream stays closed for what the run writes to it, and no
// file the run opens takes its place: a closing screen nobody can see is one that
// could not be written (as for a full device), and a message meant for standard
// error never lands in a file of the run's.
TEST(StartedTest, ClosedStandardStreamsStayClosed) {
  const struct {
    const char* name;
    std::vector<int> closed;
    int status;
    const char* standardError;  // nullptr: closed, not looked at
    bool closingScreenShown;
  } cases[] = {
      {"<&- >&-", {STDIN_FILENO, STDOUT_FILENO}, 1, kClosingScreenFailure, false},
      {">&-", {STDOUT_FILENO}, 1, kClosingScreenFailure, false},
      {"<&-", {STDIN_FILENO}, 0, "", true},
      {"2>&-", {STDERR_FILENO}, 0, nullptr, true},
      {"<&- >&- 2>&-", {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}, 1, nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = FolderWithData(kData);
    Scenario scenario;
    scenario.program = VEXWIN_PATH;
    scenario.arguments = {"/NOINTRO"};
    scenario.workingDirectory = folder;
    scenario.keys = kSearchPrintQuit;
    scenario.closedStreams = c.closed;
    // No printer set and no lp: the job goes to vexwin-printout.txt, announced on
    // standard error as the run goes on, while the recording is being written.
    scenario.printer = "";
    scenario.environment["PATH"] = (folder / "no-programs").string();
    scenario.environment["VEXA_RECORD"] = (folder / "run.gif").string();
    const ScenarioResult result = RunScenario(scenario);
    EXPECT_EQ(result.exitStatus, c.status) << result.standardError;
    if (c.standardError != nullptr) {
      // The printout's line as the job began, then the closing screen's where it failed.
      const std::string& error = result.standardError;
      EXPECT_NE(error.find("print jobs are appended to vexwin-printout.txt\n"), std::string::npos)
          << error;
      EXPECT_EQ(error.substr(error.find('\n') + 1), c.standardError);
    }
    EXPECT_EQ(result.standardOutput.find("Shutting Down..") != std::string::npos,
              c.closingScreenShown);
    EXPECT_EQ(ReadWholeFile(folder / "vexwin-printout.txt"), kPrinted);
    EXPECT_EQ(ReadWholeFile(folder / "run.gif").find("vexwin-printout.txt"), std::string::npos)
        << "standard error's line went into the recording";
    ASSERT_FALSE(result.snapshots.empty());
    EXPECT_EQ(result.Last().Event(), "exit");
  }
  // A run that leaves nothing to write has nothing to fail: the demo ends on a
  // blank text screen.
  Scenario demo;
  demo.program = VEXDEMO_PATH;
  demo.closedStreams = {STDIN_FILENO, STDOUT_FILENO};
  const ScenarioResult result = RunScenario(demo);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardError, "");
}

// A file that reaches the size limit ends the run as any failed write does: one
// line, status 1 (the limit's signal does not end the process).
TEST(StartedTest, AFileSizeLimitIsAFailedWrite) {
  // 3000 matching lines, 117 KB to print; a 4 KiB limit.
  std::string data;
  for (int n = 0; n < 3000; ++n)
    data += "BOSTMA01DS0  617-200  BOSTON, MA " + std::to_string(n) + "\r\n";
  const struct {
    const char* name;
    const char* variable;
    const char* file;
    const char* message;  // after "vexwin: ", before the file's name
  } cases[] = {
      {"a file printer", "VEXA_PRINTER", "printed.txt", "cannot print: cannot write to "},
      {"snapshots", "VEXA_SNAPSHOTS", "shots", "cannot write "},
      {"a recording", "VEXA_RECORD", "run.gif", "cannot record "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = FolderWithData(data);
    Scenario scenario;
    scenario.program = "/bin/sh";
    scenario.arguments = {"-c", "ulimit -f 4 && exec \"$0\" \"$@\"", VEXWIN_PATH, "/NOINTRO"};
    scenario.workingDirectory = folder;
    scenario.keys = kSearchPrintQuit;
    // Only the file of the case is written (a snapshot alone is past the limit).
    scenario.environment["VEXA_SNAPSHOTS"] = "";
    scenario.printer = "/dev/null";
    scenario.environment[c.variable] = (folder / c.file).string();
    const ScenarioResult result = RunScenario(scenario);
    EXPECT_EQ(result.exitStatus, 1);
    const std::string prefix = std::string("vexwin: ") + c.message + (folder / c.file).string();
    EXPECT_EQ(result.standardError.rfind(prefix, 0), 0u) << result.standardError;
    EXPECT_EQ(result.standardError.find('\n'), result.standardError.size() - 1)
        << "one line: " << result.standardError;
    EXPECT_NE(result.standardError.find(": File too large\n"), std::string::npos)
        << result.standardError;
    // A recording cut short is not left as a broken file.
    if (std::string(c.variable) == "VEXA_RECORD") {
      for (const auto& entry : fs::directory_iterator(folder)) {
        EXPECT_EQ(entry.path().filename(), "lum.dat") << "left behind";
      }
    }
  }
}

}  // namespace
}  // namespace vexa::test
