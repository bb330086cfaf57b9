// --help, -h and --version are answered by the host, and only as the whole
// command line; every other command line reaches the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/scenario.h"

namespace vexa::test {
namespace {

// Only the program and its arguments are set; the rest of the scenario keeps its defaults.
ScenarioResult RunWith(const char* program, std::vector<std::string> arguments) {
  Scenario scenario;
  scenario.program = program;
  scenario.arguments = std::move(arguments);
  return RunScenario(scenario);
}

TEST(CommandLineTest, HelpAndVersionAloneAreAnsweredBeforeTheProgramStarts) {
  for (const char* word : {"--help", "-h"}) {
    SCOPED_TRACE(word);
    const ScenarioResult finder = RunWith(VEXWIN_PATH, {word});
    EXPECT_EQ(finder.exitStatus, 0);
    EXPECT_EQ(finder.standardError, "");
    // A run that reaches the program leaves snapshots, as the test below expects, so having none
    // shows that the host answered by itself.
    EXPECT_TRUE(finder.snapshots.empty()) << "the program ran";
    const std::string& help = finder.standardOutput;
    // rfind with position 0 can match only at the very start, which makes this a test for the
    // prefix.
    EXPECT_EQ(help.rfind("vexwin, the exchange finder", 0), 0u) << help;
    for (const char* mention :
         {"/NOINTRO", "lum.dat", "QUIT", "P-Print", "vexwin-printout.txt", "Ctrl+F5", "F11",
          "VEXA_VIDEO", "VEXA_SPEED", "VEXA_KEYS", "VEXA_SNAPSHOTS", "VEXA_PRINTER", "VEXA_RECORD",
          "VEXA_CAPTURE", "man 6 vexwin"}) {
      EXPECT_NE(help.find(mention), std::string::npos) << mention;
    }
    const ScenarioResult demo = RunWith(VEXDEMO_PATH, {word});
    EXPECT_EQ(demo.exitStatus, 0);
    EXPECT_EQ(demo.standardOutput.rfind("vexdemo, a self-running demonstration", 0), 0u);
    EXPECT_NE(demo.standardOutput.find("man 6 vexdemo"), std::string::npos);
    // The finder's option must not turn up in the demo's help, so the two texts cannot be one
    // shared text.
    EXPECT_EQ(demo.standardOutput.find("/NOINTRO"), std::string::npos);
  }
  const ScenarioResult finder = RunWith(VEXWIN_PATH, {"--version"});
  EXPECT_EQ(finder.exitStatus, 0);
  // The whole output is compared, so anything printed beside the version line fails.
  EXPECT_EQ(finder.standardOutput, std::string("vexwin ") + VEXA_VERSION + "\n");
  EXPECT_EQ(RunWith(VEXDEMO_PATH, {"--version"}).standardOutput,
            std::string("vexdemo ") + VEXA_VERSION + "\n");
}

TEST(CommandLineTest, EveryOtherCommandLineGoesToTheProgram) {
  // vexwin started in a folder without lum.dat refuses at its first search: it ran.
  const std::vector<std::vector<std::string>> commandLines = {
      {"/nointro", "--help"}, {"--help", "/NOINTRO"}, {"--version", "x"}, {"--HELP"}, {"-help"},
      {"/NOINTRO --version"},
  };
  // The lists hold a help or version word next to another argument, in capitals, with a single
  // dash, and inside one argument that contains a blank.
  for (const auto& arguments : commandLines) {
    std::string shown;
    // The brackets show where arguments end: [/NOINTRO --version] is one argument,
    // [/nointro][--help] are two.
    for (const std::string& word : arguments) shown += "[" + word + "]";
    SCOPED_TRACE(shown);
    Scenario scenario;
    scenario.program = VEXWIN_PATH;
    scenario.arguments = arguments;
    scenario.keys = "BOSTON{Enter}";  // typed ahead, through the title if it runs
    const ScenarioResult result = RunScenario(scenario);
    // An exact match, folder included, so the refusal has to be the only thing on standard error.
    EXPECT_EQ(result.standardError, "vexwin: cannot open lum.dat: No such file or directory in " +
                                        (result.folder / "work").string() +
                                        " (start the program in the folder that holds lum.dat)\n");
    EXPECT_EQ(result.exitStatus, 1);
    // Together with the refusal this shows that the program itself started and drew its screens.
    EXPECT_FALSE(result.snapshots.empty());
  }
}

}  // namespace
}  // namespace vexa::test
