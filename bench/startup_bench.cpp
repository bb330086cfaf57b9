// Whole runs of the programs, headless, each beside its peer in one run:
//   - vexwin from its start to QUIT at the prompt (the loading screen, the main
//     screen, the closing screen) beside /bin/true, the least a process costs;
//   - vexdemo with a snapshot at each of its 22 waits beside the same run without
//     them: the difference over 22 is what a snapshot costs.
// Targets: the vexwin run within 3 x /bin/true; the whole vexdemo run without
// snapshots (a minute of the demonstration at full speed) under one second.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Runs the program with the settings added to the environment, its output
// thrown away, and waits for it.
void Run(const std::string& program, const std::vector<std::string>& arguments,
         const std::vector<std::string>& settings, benchmark::State& state) {
  std::vector<std::string> environment = settings;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (std::string(*variable).rfind("VEXA_", 0) != 0) environment.emplace_back(*variable);
  }
  std::vector<char*> environmentPointers;
  for (std::string& variable : environment) environmentPointers.push_back(variable.data());
  environmentPointers.push_back(nullptr);
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argumentPointers;
  for (std::string& word : words) argumentPointers.push_back(word.data());
  argumentPointers.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    pid_t process = -1;
    if (posix_spawn(&process, program.c_str(), &actions, nullptr, argumentPointers.data(),
                    environmentPointers.data()) != 0) {
      state.SkipWithError(("cannot start " + program).c_str());
      break;
    }
    int status = 0;
    waitpid(process, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError((program + " did not end with status 0").c_str());
      break;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
}

const std::vector<std::string> kHeadless = {"VEXA_VIDEO=headless", "VEXA_SPEED=max"};

void BM_True(benchmark::State& state) {
  Run("/bin/true", {}, {}, state);
}
BENCHMARK(BM_True)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);

void BM_VexwinToQuit(benchmark::State& state) {
  std::vector<std::string> settings = kHeadless;
  settings.emplace_back("VEXA_KEYS=QUIT{Enter}");
  Run(VEXWIN_PATH, {"/NOINTRO"}, settings, state);
}
BENCHMARK(BM_VexwinToQuit)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);

void BM_DemoWithoutSnapshots(benchmark::State& state) {
  Run(VEXDEMO_PATH, {}, kHeadless, state);
}
BENCHMARK(BM_DemoWithoutSnapshots)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_DemoWith22Snapshots(benchmark::State& state) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("vexa-startup-bench-" + std::to_string(getpid()));
  std::vector<std::string> settings = kHeadless;
  settings.emplace_back("VEXA_SNAPSHOTS=" + folder.string());
  Run(VEXDEMO_PATH, {}, settings, state);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_DemoWith22Snapshots)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace
