// vexwin printing with VEXA_PRINTER unset: through lp where it has a default
// destination, else appended to vexwin-printout.txt, and the run goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/scenario.h"

namespace vexa::test {
namespace {

namespace fs = std::filesystem;

// Only the first of the two lines matches the search for BOSTON, so one print job is exactly
// kPrinted.
constexpr char kData[] = "BOSTMA01DS0  617-200  BOSTON, MA\r\nQUINMA01DS0  617-328  QUINCY, MA\r\n";
constexpr char kPrinted[] = "BOSTMA01DS0  617-200  BOSTON, MA\r\n";

// The temporary stream closes at the end of its statement, so the script is complete and no longer
// open for writing when it is made executable and later run.
void WriteExecutable(const fs::path& file, const std::string& text) {
  std::ofstream(file) << text;
  fs::permissions(file, fs::perms::owner_all);
}

TEST(DefaultPrinterTest, PrintsThroughLpOrElseToTheFileAndTheRunGoesOn) {
  struct Case {
    const char* name;
    std::string lp;  // the fake lp; empty: none on the PATH
    bool spooled;
  };
  // The second fake fails as lp does without a destination; the third saves its input as "job" in
  // its own folder.
  const std::vector<Case> cases = {
      {"no lp", "", false},
      {"lp without a default destination",
       "#!/bin/sh\necho 'lp: Error - No default destination.' >&2\nexit 1\n", false},
      {"a working lp", "#!/bin/sh\ncat > \"$(dirname \"$0\")/job\"\n", true},
  };
  for (const Case& spooler : cases) {
    SCOPED_TRACE(spooler.name);
    const fs::path folder = MakeTemporaryFolder("vexa-default-printer");
    fs::create_directory(folder / "bin");
    fs::create_directory(folder / "work");
    std::ofstream(folder / "work" / "lum.dat", std::ios::binary) << kData;
    if (!spooler.lp.empty()) WriteExecutable(folder / "bin" / "lp", spooler.lp);

    Scenario scenario;
    scenario.program = VEXWIN_PATH;
    scenario.arguments = {"/NOINTRO"};
    scenario.workingDirectory = folder / "work";
    scenario.printer = "";  // unset
    // The fake lp needs cat and dirname; a real lp must not be found.
    scenario.environment["PATH"] = (folder / "bin").string() + ":/usr/bin:/bin";
    // Only the case without a fake needs this: in the others bin comes first on the PATH and hides
    // a real lp. Here bin is empty, so nothing at all is found.
    if (spooler.lp.empty() && (fs::exists("/usr/bin/lp") || fs::exists("/bin/lp"))) {
      scenario.environment["PATH"] = (folder / "bin").string();
    }
    // Search, print twice, quit.
    scenario.keys =
        "{wait}{wait}BOSTON{Enter}{wait}{wait}{Enter}{wait}{Enter}{wait}{Down}{wait}{Enter}";
    const ScenarioResult result = RunScenario(scenario);
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    const std::string printout = ReadWholeFile(folder / "work" / "vexwin-printout.txt");
    if (spooler.spooled) {
      EXPECT_EQ(result.standardError, "");
      // The fake's "cat >" starts the file afresh for each job, so two prints leave one copy.
      EXPECT_EQ(ReadWholeFile(folder / "bin" / "job"), kPrinted);
      EXPECT_FALSE(fs::exists(folder / "work" / "vexwin-printout.txt"));
    } else {
      // The file is appended to, so both prints are in it, one after the other.
      EXPECT_EQ(printout, std::string(kPrinted) + kPrinted);
      EXPECT_NE(result.standardError.find("print jobs are appended to vexwin-printout.txt\n"),
                std::string::npos);
      // The first line end is also the last character: the notice comes once, although two jobs
      // were printed.
      EXPECT_EQ(result.standardError.find('\n'), result.standardError.size() - 1)
          << "one line: " << result.standardError;
    }
  }
}

}  // namespace
}  // namespace vexa::test
