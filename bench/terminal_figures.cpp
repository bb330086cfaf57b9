// terminal_figures [--quick | --link]
//
// The terminal host's figures, measured on a pty under the fake terminal of the
// tests (answering as xterm -ti vt340, kitty or a terminal without graphics, as
// fast as the machine lets it): for a search at the authentic speed and for the
// whole demo in each mode, the frames sent and their bytes (each frame and a
// second); the demo through a 1 Mbit/s and a 128 kbit/s link (the pty read no
// faster), which must end on time with frames dropped, not queued; start-up to
// the first frame; the processor time used at the prompt. --quick leaves out the
// demo runs, --link runs only the demo through the links. Prints Markdown tables
// for the README.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "tests/host/terminal/fake_terminal.h"

namespace vexa::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Terminal {
  const char* mode;
  FakeTerminalProfile profile;
  int columns;
  int rows;
  std::map<std::string, std::string> settings;
};

std::vector<Terminal> Terminals() {
  return {{"kitty", KittyProfile(), 80, 30, {}},
          {"sixel", XtermVt340Profile(), 107, 38, {}},
          {"blocks", PlainProfile(), 160, 60, {}},
          {"text", PlainProfile(), 107, 38, {{"VEXA_TERMINAL", "text"}}}};
}

// What a run sent.
struct RunFigures {
  double seconds = 0;
  int frames = 0;
  long bytes = 0;
  long largestFrame = 0;
  double firstFrameMs = 0;  // from the start to the first frame's end
};

fs::path TemporaryFolder() {
  std::string name = (fs::temp_directory_path() / "vexa-terminal-figures-XXXXXX").string();
  return mkdtemp(name.data());
}

// Runs `arguments` in `terminal` until it ends; the frames are the device
// attributes' queries after the first (asked with the detection).
RunFigures Measure(const Terminal& terminal, const std::vector<std::string>& arguments,
                   std::map<std::string, std::string> settings, long bytesPerSecond = 0) {
  for (const auto& [name, value] : terminal.settings) settings[name] = value;
  FakeTerminal fake(terminal.profile, terminal.columns, terminal.rows);
  fake.LimitRate(bytesPerSecond);
  const Clock::time_point start = Clock::now();
  fake.Start(arguments, settings, VEXA_DATA_DIR);
  RunFigures figures;
  int queries = 0;
  std::size_t frameStart = 0;
  const auto ms = [](Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
  };
  std::optional<int> status;
  while (!status) {
    fake.PumpUntil(
        [&] {
          while (queries < fake.AttributeQueries()) {
            ++queries;
            const std::size_t end = fake.Output().size();
            if (queries > 1) {
              ++figures.frames;
              figures.largestFrame =
                  std::max(figures.largestFrame, static_cast<long>(end - frameStart));
              if (figures.frames == 1) figures.firstFrameMs = ms(Clock::now() - start);
            }
            frameStart = end;
          }
          return false;
        },
        20ms);
    status = fake.WaitEnd(0ms);
  }
  figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  figures.bytes = static_cast<long>(fake.Output().size());
  return figures;
}

double Middle(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void PrintRow(const char* what, const char* mode, const RunFigures& f) {
  std::printf("| %s | %s | %.1f s | %d | %.1f KB | %.1f KB | %.1f KB/s |\n", what, mode, f.seconds,
              f.frames, f.frames > 0 ? static_cast<double>(f.bytes) / f.frames / 1000 : 0.0,
              static_cast<double>(f.largestFrame) / 1000,
              static_cast<double>(f.bytes) / f.seconds / 1000);
  std::fflush(stdout);
}

// Processor time (user and system) of `pid` so far, in seconds.
double ProcessorSeconds(pid_t pid) {
  FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (stat == nullptr) return 0;
  char text[1024] = {};
  const std::size_t got = std::fread(text, 1, sizeof text - 1, stat);
  std::fclose(stat);
  text[got] = 0;
  const char* after = std::strrchr(text, ')');
  unsigned long user = 0;
  unsigned long system = 0;
  // After the name: state, then fields 4..13, then utime (14) and stime (15).
  std::sscanf(after + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user, &system);
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void IdleAtThePrompt(const Terminal& terminal) {
  const fs::path snapshots = TemporaryFolder();
  std::map<std::string, std::string> settings = terminal.settings;
  settings["VEXA_SNAPSHOTS"] = snapshots.string();
  FakeTerminal fake(terminal.profile, terminal.columns, terminal.rows);
  fake.Start({VEXWIN_PATH, "/NOINTRO"}, settings, VEXA_DATA_DIR);
  fake.PumpUntil([&] { return fs::exists(snapshots / "0002.json"); }, 20000ms);
  fake.PumpFor(500ms);
  const double before = ProcessorSeconds(fake.ProgramPid());
  const long bytesBefore = static_cast<long>(fake.Output().size());
  const int framesBefore = fake.AttributeQueries();
  fake.PumpFor(10000ms);
  const double used = ProcessorSeconds(fake.ProgramPid()) - before;
  std::printf(
      "| idle at the prompt | %s | %.2f %% of a core | %.1f frames/s | %.1f KB/s |\n",
      terminal.mode, used / 10 * 100, (fake.AttributeQueries() - framesBefore) / 10.0,
      static_cast<double>(static_cast<long>(fake.Output().size()) - bytesBefore) / 10 / 1000);
  std::fflush(stdout);
  fake.Type("\x03");
  fake.WaitEnd();
  fs::remove_all(snapshots);
}

void ThroughTheLink() {
  for (const Terminal& terminal : {Terminals()[0], Terminals()[1]}) {
    PrintRow("the whole demo through 1 Mbit/s", terminal.mode,
             Measure(terminal, {VEXDEMO_PATH}, {}, 125000));
    PrintRow("the whole demo through 128 kbit/s", terminal.mode,
             Measure(terminal, {VEXDEMO_PATH}, {}, 16000));
  }
}

int Run(bool quick, bool link) {
  const std::string search = "{wait}{wait}BOSTON{Enter}{wait}{wait}{Down}{wait}{Enter}";
  std::printf(
      "| run | mode | time | frames | bytes a frame | largest frame | bytes a second |\n"
      "|---|---|---|---|---|---|---|\n");
  if (link) {
    ThroughTheLink();
    return 0;
  }
  for (const Terminal& terminal : Terminals()) {
    PrintRow("a search for BOSTON, authentic speed", terminal.mode,
             Measure(terminal, {VEXWIN_PATH, "/NOINTRO"}, {{"VEXA_KEYS", search}}));
  }
  if (!quick) {
    for (const Terminal& terminal : Terminals()) {
      PrintRow("the whole demo", terminal.mode, Measure(terminal, {VEXDEMO_PATH}, {}));
    }
    ThroughTheLink();
  }
  std::printf("\n| start-up to the first frame | mode | median of 9 |\n|---|---|---|\n");
  for (const Terminal& terminal : {Terminals()[0], Terminals()[1]}) {
    std::vector<double> firsts;
    for (int i = 0; i < 9; ++i) {
      // QUIT typed ahead ends the run at the prompt.
      firsts.push_back(Measure(terminal, {VEXWIN_PATH, "/NOINTRO"}, {{"VEXA_KEYS", "QUIT{Enter}"}})
                           .firstFrameMs);
    }
    std::printf("| vexwin | %s | %.1f ms |\n", terminal.mode, Middle(firsts));
  }
  std::printf("\n| at the prompt | mode | processor | frames | bytes |\n|---|---|---|---|---|\n");
  for (const Terminal& terminal : {Terminals()[0], Terminals()[1], Terminals()[2]}) {
    IdleAtThePrompt(terminal);
  }
  return 0;
}

}  // namespace
}  // namespace vexa::test

int main(int argc, char** argv) {
  const std::string option = argc > 1 ? argv[1] : "";
  return vexa::test::Run(option == "--quick", option == "--link");
}
