// The desktop's printer when VEXA_PRINTER is unset: lp where it has a default
// destination, else the file beside the data, said once on standard error.
#include "host/spooler_printer.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "machine/failure.h"
#include "machine/printer.h"
#include "machine/services.h"
#include "tests/support/run_state.h"
#include "tests/support/scenario.h"

namespace vexa::test {
namespace {

namespace fs = std::filesystem;

// A fake lp: records its arguments and its job in files named after its process id.
constexpr char kRecordingLp[] =
    "#!/bin/sh\n"
    "dir=$(dirname \"$0\")\n"
    "printf '%s\\n' \"$@\" > \"$dir/args.$$\"\n"
    "cat > \"$dir/job.$$\"\n";

// Each test in a fresh working directory, with lp looked for on a PATH of the
// tools folder alone, which also holds the few commands the fake lp scripts use.
class SpoolerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRunState();
    previousDirectory_ = fs::current_path();
    folder_ = MakeTemporaryFolder("vexa-spooler");
    fs::current_path(folder_);
    tools_ = folder_ / "tools";
    fs::create_directory(tools_);
    for (const char* command : {"cat", "dirname"}) {
      for (const char* bin : {"/usr/bin", "/bin"}) {
        const fs::path found = fs::path(bin) / command;
        if (!fs::exists(tools_ / command) && fs::exists(found)) {
          fs::create_symlink(found, tools_ / command);
        }
      }
    }
    previousPath_ = getenv("PATH");
    setenv("PATH", tools_.c_str(), 1);
    UsePrinterTarget(MakeSpoolerPrinter("vexwin"));
  }
  void TearDown() override {
    ResetRunState();
    setenv("PATH", previousPath_.c_str(), 1);
    fs::current_path(previousDirectory_);
    fs::remove_all(folder_);
  }

  void InstallLp(const std::string& script) const {
    std::ofstream(tools_ / "lp") << script;
    fs::permissions(tools_ / "lp", fs::perms::owner_all);
  }

  // What the fake lp's runs left, each run's file read whole, sorted.
  std::vector<std::string> Recorded(const std::string& prefix) const {
    return FilesStartingWith(tools_, prefix);
  }

  // Prints two jobs; what standard error got meanwhile.
  static std::string PrintTwoJobs() {
    testing::internal::CaptureStderr();
    PrinterLine("JOB ONE");
    EndPrintJob();
    PrinterLine("JOB TWO");
    EndPrintJob();
    return testing::internal::GetCapturedStderr();
  }

  fs::path folder_;
  fs::path tools_;

 private:
  fs::path previousDirectory_;
  std::string previousPath_;
};

TEST_F(SpoolerTest, AWorkingSpoolerGetsEachJobSilently) {
  InstallLp(kRecordingLp);
  EXPECT_EQ(PrintTwoJobs(), "");
  EXPECT_EQ(Recorded("job."), (std::vector<std::string>{"JOB ONE\r\n", "JOB TWO\r\n"}));
  EXPECT_EQ(Recorded("args."), (std::vector<std::string>{"-s\n", "-s\n"}));
  EXPECT_FALSE(fs::exists("vexwin-printout.txt"));
}

TEST_F(SpoolerTest, WithoutASpoolerJobsAreAppendedToTheFileSaidOnce) {
  struct Case {
    const char* name;
    std::string lp;  // the lp script; empty: no lp at all
    const char* why;
  };
  const std::vector<Case> cases = {
      {"no lp", "", "lp is not installed"},
      {"no default destination",
       "#!/bin/sh\necho 'lp: Error - No default destination.' >&2\n"
       "echo called >> \"$(dirname \"$0\")/calls\"\nexit 1\n",
       "lp has no default destination"},
  };
  for (const Case& spooler : cases) {
    SCOPED_TRACE(spooler.name);
    fs::remove(tools_ / "lp");
    fs::remove(tools_ / "calls");
    if (!spooler.lp.empty()) InstallLp(spooler.lp);
    std::ofstream("vexwin-printout.txt", std::ios::binary) << "EARLIER\r\n";
    UsePrinterTarget(MakeSpoolerPrinter("vexwin"));
    EXPECT_EQ(PrintTwoJobs(), std::string("vexwin: ") + spooler.why +
                                  ": print jobs are appended to vexwin-printout.txt\n");
    EXPECT_EQ(ReadWholeFile("vexwin-printout.txt"), "EARLIER\r\nJOB ONE\r\nJOB TWO\r\n");
    if (!spooler.lp.empty()) {
      EXPECT_EQ(ReadWholeFile(tools_ / "calls"), "called\n") << "asked once, at the first job";
    }
  }
}

TEST_F(SpoolerTest, ASpoolerThatFailsOtherwiseIsRefusedWithWhatItSaid) {
  InstallLp(
      "#!/bin/sh\ncat >/dev/null\necho 'lp: Error - printer PDF is stopped' >&2\n"
      "echo 'second line' >&2\nexit 1\n");
  std::string refusal = "(no refusal)";
  try {
    PrinterLine("X");
    EndPrintJob();
  } catch (const Refusal& refused) {
    refusal = refused.what();
  }
  EXPECT_EQ(refusal, "cannot print: lp exited with status 1 (lp: Error - printer PDF is stopped)");
  EXPECT_FALSE(fs::exists("vexwin-printout.txt"));
}

TEST_F(SpoolerTest, ALongJobReachesTheSpoolerWhole) {
  InstallLp(kRecordingLp);
  const std::string line(80, 'L');
  std::string expected;
  for (int i = 0; i < 20000; ++i) {
    PrinterLine(line);
    expected += line + "\r\n";
  }
  EndPrintJob();
  EXPECT_EQ(Recorded("job."), std::vector<std::string>{expected});
}

TEST_F(SpoolerTest, AWorkingDirectoryThatTakesNoFileSendsTheFileHome) {
  // A working directory that the user may read but not write, and a home the user
  // owns; the test's folder is open to all so that only those two decide.
  constexpr fs::perms kReadAndEnter = fs::perms::owner_read | fs::perms::owner_exec |
                                      fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(folder_, kReadAndEnter | fs::perms::owner_write);
  fs::create_directory(folder_ / "home");
  fs::create_directory(folder_ / "system");
  fs::permissions(folder_ / "system", kReadAndEnter);
  if (geteuid() == 0) {
    ASSERT_EQ(chown((folder_ / "home").c_str(), kUnprivilegedId, kUnprivilegedId), 0);
  }
  const std::string previousHome = getenv("HOME") != nullptr ? getenv("HOME") : "";
  setenv("HOME", (folder_ / "home").c_str(), 1);
  fs::current_path(folder_ / "system");
  const std::string said = AsUnprivilegedUser([] {
    testing::internal::CaptureStderr();
    PrinterLine("JOB ONE");
    EndPrintJob();
    return testing::internal::GetCapturedStderr();
  });
  fs::current_path(folder_);
  fs::permissions(folder_ / "system", fs::perms::owner_all);
  setenv("HOME", previousHome.c_str(), 1);
  const fs::path printout = folder_ / "home" / "vexwin-printout.txt";
  EXPECT_EQ(said,
            "vexwin: lp is not installed: print jobs are appended to " + printout.string() + "\n");
  EXPECT_EQ(ReadWholeFile(printout), "JOB ONE\r\n");
}

}  // namespace
}  // namespace vexa::test
