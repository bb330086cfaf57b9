// fake_terminal_run PROFILE COLUMNSxROWS CONTROL STATE [--stderr FILE] -- PROGRAM ARGS...
//
// Runs PROGRAM on a pty under the fake terminal (fake_terminal.h), answering as
// PROFILE (xterm, kitty, plain, mute) answers, for the shell tests: the fault
// table's terminal rows. The VEXA_* settings of this process are the program's.
// With --stderr the program's standard error goes to FILE instead of the
// terminal (its standard input and output stay the terminal).
//
// CONTROL is a FIFO of commands, one a line:
//   type TEXT      types TEXT (C escapes: \r \n \t \\ \xHH)
//   signal NAME    sends the signal (INT, TERM, ... or a number) to the program
//   continue       continues a program that stopped, in the foreground
//   hangup         closes the terminal, as a terminal window that goes away
// STATE is a folder it writes as things happen: pid (the program's), stopped
// (each time it stops on a suspend, with the settings then in stopped.stty),
// and when the program has ended: status (its exit status as a shell tells it,
// 128 + n for a signal), before.stty and after.stty (stty -a before the start
// and after the end), given-back (the terminal's modes after the end, one
// "name value" a line) and screen (the main screen's text, the rows with
// anything on them). It ends once the program has; status 2 when it could not
// start it.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "tests/host/terminal/fake_terminal.h"

namespace vexa::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string Unescaped(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    const char kind = text[++i];
    if (kind == 'r') out += '\r';
    if (kind == 'n') out += '\n';
    if (kind == 't') out += '\t';
    if (kind == '\\') out += '\\';
    if (kind == 'x' && i + 2 < text.size() + 1) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    }
  }
  return out;
}

int SignalNamed(const std::string& name) {
  static const std::map<std::string, int> kSignals = {
      {"INT", SIGINT},   {"TERM", SIGTERM}, {"HUP", SIGHUP},    {"QUIT", SIGQUIT},
      {"USR1", SIGUSR1}, {"USR2", SIGUSR2}, {"ALRM", SIGALRM},  {"TSTP", SIGTSTP},
      {"CONT", SIGCONT}, {"KILL", SIGKILL}, {"WINCH", SIGWINCH}};
  const auto found = kSignals.find(name);
  return found != kSignals.end() ? found->second : std::atoi(name.c_str());
}

FakeTerminalProfile ProfileNamed(const std::string& name) {
  if (name == "xterm") return XtermVt340Profile();
  if (name == "kitty") return KittyProfile();
  if (name == "plain") return PlainProfile();
  return MuteProfile();
}

void WriteFile(const fs::path& file, const std::string& text) {
  std::ofstream out(file.string() + ".part");
  out << text;
  out.close();
  fs::rename(file.string() + ".part", file);
}

// The commands that came on the FIFO, line by line.
class Control {
 public:
  explicit Control(const fs::path& fifo)
      : descriptor_(open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) {}
  ~Control() {
    if (descriptor_ >= 0) close(descriptor_);
  }
  std::vector<std::string> Take() {
    char buffer[4096];
    ssize_t got;
    while ((got = read(descriptor_, buffer, sizeof buffer)) > 0) {
      kept_.append(buffer, static_cast<std::size_t>(got));
    }
    std::vector<std::string> lines;
    for (std::size_t end; (end = kept_.find('\n')) != std::string::npos;) {
      lines.push_back(kept_.substr(0, end));
      kept_.erase(0, end + 1);
    }
    return lines;
  }
  bool Open() const { return descriptor_ >= 0; }

 private:
  int descriptor_;
  std::string kept_;
};

int Run(int argc, char** argv) {
  if (argc < 7) {
    std::cerr << "usage: fake_terminal_run PROFILE COLSxROWS CONTROL STATE [--stderr FILE] -- "
                 "PROGRAM ARGS...\n";
    return 2;
  }
  const FakeTerminalProfile profile = ProfileNamed(argv[1]);
  int columns = 80;
  int rows = 25;
  std::sscanf(argv[2], "%dx%d", &columns, &rows);
  Control control(argv[3]);
  const fs::path state = argv[4];
  int at = 5;
  std::map<std::string, std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "VEXA_", 5) != 0) continue;
    const char* equals = std::strchr(*entry, '=');
    environment[std::string(*entry, static_cast<std::size_t>(equals - *entry))] = equals + 1;
  }
  std::string standardError;
  if (std::string(argv[at]) == "--stderr" && at + 1 < argc) {
    standardError = argv[at + 1];
    at += 2;
  }
  if (std::string(argv[at]) != "--" || !control.Open()) return 2;
  std::vector<std::string> arguments(argv + at + 1, argv + argc);
  if (!standardError.empty()) {
    // The job-control shell passes its descriptors 3.. none; the program's
    // standard error is set up by a shell of its own.
    arguments.insert(arguments.begin(),
                     {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>\"$VEXA_FAKE_STDERR\""});
    environment["VEXA_FAKE_STDERR"] = standardError;
  }

  FakeTerminal terminal(profile, columns, rows);
  const std::string sttyBefore = terminal.SttyAll();
  try {
    terminal.Start(arguments, environment);
  } catch (const std::exception& error) {
    std::cerr << "fake_terminal_run: " << error.what() << "\n";
    return 2;
  }
  WriteFile(state / "pid", std::to_string(terminal.ProgramPid()) + "\n");
  bool hungUp = false;
  int stops = 0;
  bool stopped = false;
  std::optional<int> status;
  while (!status) {
    for (const std::string& line : control.Take()) {
      const std::string command = line.substr(0, line.find(' '));
      const std::string rest =
          line.find(' ') == std::string::npos ? "" : line.substr(line.find(' ') + 1);
      if (command == "type" && !hungUp) terminal.Type(Unescaped(rest));
      if (command == "signal") terminal.Signal(SignalNamed(rest));
      if (command == "continue") terminal.Continue();
      if (command == "hangup" && !hungUp) {
        terminal.HangUp();
        hungUp = true;
      }
    }
    if (hungUp) {
      status = terminal.WaitEnd(50ms);
    } else {
      const bool nowStopped = terminal.WaitStopped(50ms);
      if (nowStopped && !stopped) {
        ++stops;
        WriteFile(state / "stopped.stty", terminal.SttyAll());
        WriteFile(state / "stopped", std::to_string(stops) + "\n");
      }
      stopped = nowStopped;
      status = terminal.WaitEnd(0ms);
    }
  }
  if (!hungUp) terminal.PumpFor(100ms);
  const int shellStatus = WIFSIGNALED(*status) ? 128 + WTERMSIG(*status) : WEXITSTATUS(*status);
  WriteFile(state / "before.stty", sttyBefore);
  WriteFile(state / "after.stty", hungUp ? std::string() : terminal.SttyAll());
  const TerminalModel& model = terminal.model;
  WriteFile(state / "given-back",
            "alternate-screen " + std::to_string(model.alternateScreen) + "\ncursor-shown " +
                std::to_string(model.cursorVisible) + "\nautowrap " +
                std::to_string(model.autowrap) + "\napplication-keypad " +
                std::to_string(model.applicationKeypad) + "\nkitty-keyboard " +
                std::to_string(model.kittyKeyboardDepth) + "\nmodify-other-keys " +
                std::to_string(model.modifyOtherKeys) + "\n");
  std::string screen;
  for (int row = 1; row <= model.rows(); ++row) {
    std::string text = model.RowText(row, 1, model.columns());
    text.erase(text.find_last_not_of(' ') + 1);
    if (!text.empty()) screen += text + "\n";
  }
  WriteFile(state / "screen", screen);
  WriteFile(state / "status", std::to_string(shellStatus) + "\n");
  return 0;
}

}  // namespace
}  // namespace vexa::test

int main(int argc, char** argv) {
  return vexa::test::Run(argc, argv);
}
