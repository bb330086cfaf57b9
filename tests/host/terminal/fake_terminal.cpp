/*
 * Runs a program on a pty and plays the terminal at the other end. Start forks a small shell that
 * forks the program; two pipes join that shell to this process, one bringing reports of start,
 * stop and end, the other carrying the order to continue. PumpUntil is the central loop: bytes
 * read from the master are recorded, fed to the model, and the queries the model collects are
 * answered straight back. Nothing is read between calls, so state such as stopped_ and endStatus_
 * moves on only while a pump or wait runs.
 */
#include "tests/host/terminal/fake_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace vexa::test {
namespace {

using Clock = std::chrono::steady_clock;

// Short writes go on from where they ended, and an interrupted one is retried. Another error drops
// the rest silently, so callers cannot tell that bytes were lost.
void WriteAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = write(descriptor, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
}

void Report(int descriptor, const std::string& line) {
  WriteAll(descriptor, line + "\n");
}

// The job-control shell, in the forked child: a session of its own on the pty,
// the program in a process group of its own in the foreground; a stop is
// reported and the terminal taken back, a continue command gives it to the
// program again; its end is reported and mirrored in the shell's own.
[[noreturn]] void RunShell(int slave, const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& environment,
                           const std::string& folder, int reports, int commands) {
  // A process can take a controlling terminal only as a session leader without one, so this comes
  // before TIOCSCTTY.
  setsid();
  ioctl(slave, TIOCSCTTY, 0);
  // Once the program is in the foreground the shell is a background group, and its later tcsetpgrp
  // calls would stop it with SIGTTOU.
  signal(SIGTTOU, SIG_IGN);
  const pid_t program = fork();
  if (program == 0) {
    setpgid(0, 0);
    tcsetpgrp(slave, getpid());
    // The ignored signal was inherited and would survive execv. It is restored only after
    // tcsetpgrp, which the program calls while still in the background.
    signal(SIGTTOU, SIG_DFL);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    for (int descriptor = 3; descriptor < 256; ++descriptor) close(descriptor);
    setenv("TERM", "xterm-256color", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // Names are gathered first because unsetenv changes environ while it would be walked. From
    // "VEXA_A=1" the 6 characters before the equals sign are kept.
    std::vector<std::string> settings;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (std::strncmp(*entry, "VEXA_", 5) == 0) {
        settings.emplace_back(*entry, std::strchr(*entry, '=') - *entry);
      }
    }
    for (const std::string& name : settings) unsetenv(name.c_str());
    // Set after the removal, so VEXA_ settings passed by the caller survive.
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(127);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // No PATH search is done: the first argument must be a path. A failed exec shows up as an end
    // with exit code 127, not as a failed Start.
    execv(argv[0], argv.data());
    _exit(127);
  }
  // Both sides of the fork set the group and the foreground, so the result is the same whichever
  // runs first.
  setpgid(program, program);
  tcsetpgrp(slave, program);
  // A hangup is passed on to the program, as a shell does; the shell stays to
  // report its end.
  static pid_t hungUp = 0;
  // The handler is a lambda without captures and can reach only static data, so the pid is stored
  // before the handler is installed.
  hungUp = program;
  struct sigaction pass {};
  pass.sa_handler = [](int) { kill(-hungUp, SIGHUP); };
  sigemptyset(&pass.sa_mask);
  // sa_flags is zero, so a hangup interrupts waitpid or read with EINTR; both loops retry.
  sigaction(SIGHUP, &pass, nullptr);
  Report(reports, "P" + std::to_string(program));
  for (;;) {
    int status = 0;
    if (waitpid(program, &status, WUNTRACED) < 0) {
      if (errno == EINTR) continue;
      _exit(126);
    }
    if (WIFSTOPPED(status)) {
      // The terminal is taken back before the report, so whoever reads "S" finds the shell in the
      // foreground.
      tcsetpgrp(slave, getpgrp());
      Report(reports, "S");
      char command = 0;
      // Blocks until a byte comes or the pipe's other end closes; either one continues the
      // program.
      while (read(commands, &command, 1) < 0 && errno == EINTR) {
      }
      // Foreground first: a program woken in the background could be stopped again as soon as it
      // touched the terminal.
      tcsetpgrp(slave, program);
      kill(-program, SIGCONT);
      continue;
    }
    // This is the raw wait status: exit code 3 is sent as "E768", death by SIGKILL without a core
    // dump as "E9".
    Report(reports, "E" + std::to_string(status));
    _exit(0);
  }
}

}  // namespace

FakeTerminalProfile XtermVt340Profile() {
  return {.name = "xterm -ti vt340",
          .deviceAttributes = "\x1b[?63;1;2;4;6;9;15;16;22;28c",
          .graphicsGeometry = true,
          .cellWidth = 6,
          .cellHeight = 13};
}

FakeTerminalProfile KittyProfile() {
  return {.name = "kitty",
          .deviceAttributes = "\x1b[?62;c",
          .kittyGraphics = true,
          .kittyKeyboard = true,
          .cellSize = true,
          .cellWidth = 10,
          .cellHeight = 20};
}

FakeTerminalProfile PlainProfile() {
  FakeTerminalProfile plain;
  plain.name = "plain";
  plain.deviceAttributes = "\x1b[?62;22c";
  plain.windowPixels = false;
  return plain;
}

// The empty deviceAttributes also silences the status query, as Answer ties the two together.
FakeTerminalProfile MuteProfile() {
  FakeTerminalProfile mute;
  mute.name = "mute";
  mute.windowPixels = false;
  return mute;
}

// The model is declared before profile_ and so is built first, reading cellHeight before the
// profile is moved from.
FakeTerminal::FakeTerminal(FakeTerminalProfile profile, int columns, int rows)
    : model(columns, rows, profile.cellHeight), profile_(std::move(profile)) {
  if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
    throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
  }
  slaveName_ = ttyname(slave_);
  // Commands run later, such as stty, must not inherit the master: a copy left open would keep
  // HangUp from hanging up.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  Resize(columns, rows);
}

FakeTerminal::~FakeTerminal() {
  if (program_ > 0 && !endStatus_) {
    kill(program_, SIGKILL);
    kill(program_, SIGCONT);
  }
  if (commands_ >= 0) close(commands_);  // a shell waiting to continue the program goes on
  commands_ = -1;
  // Waiting before commands_ is closed could block forever on a shell that is itself waiting for a
  // command.
  if (shell_ > 0) waitpid(shell_, nullptr, 0);
  for (const int descriptor : {master_, slave_, reports_}) {
    if (descriptor >= 0) close(descriptor);
  }
}

void FakeTerminal::Start(const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment,
                         const std::string& folder) {
  int reportPipe[2];
  int commandPipe[2];
  if (pipe(reportPipe) != 0 || pipe(commandPipe) != 0) throw std::runtime_error("pipe");
  shell_ = fork();
  if (shell_ == 0) {
    // The shell drops its copies of this process's ends. Holding the command pipe's write end
    // would hide the end of file that releases it.
    close(master_);
    close(reportPipe[0]);
    close(commandPipe[1]);
    RunShell(slave_, arguments, environment, folder, reportPipe[1], commandPipe[0]);
  }
  close(reportPipe[1]);
  close(commandPipe[0]);
  reports_ = reportPipe[0];
  commands_ = commandPipe[1];
  fcntl(reports_, F_SETFL, O_NONBLOCK);
  // program_ stays -1 until the "P" line is read, which ends this wait early.
  const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(10);
  while (program_ < 0 && Clock::now() < giveUp) ReadReports(Milliseconds(100));
  if (program_ < 0) throw std::runtime_error("the program did not start");
}

// Does one read and keeps an unfinished line for the next call: "P41\nS\nE" sets the pid and the
// stop, and leaves "E" in reportText_.
void FakeTerminal::ReadReports(Milliseconds timeout) {
  pollfd watched{reports_, POLLIN, 0};
  if (poll(&watched, 1, static_cast<int>(timeout.count())) <= 0) return;
  char buffer[256];
  const ssize_t got = read(reports_, buffer, sizeof buffer);
  if (got <= 0) return;
  reportText_.append(buffer, static_cast<std::size_t>(got));
  std::size_t end;
  while ((end = reportText_.find('\n')) != std::string::npos) {
    const std::string line = reportText_.substr(0, end);
    reportText_.erase(0, end + 1);
    if (line[0] == 'P') program_ = std::stoi(line.substr(1));
    if (line[0] == 'S') stopped_ = true;
    if (line[0] == 'E') endStatus_ = std::stoi(line.substr(1));
  }
}

void FakeTerminal::Answer() {
  for (const ModelQuery query : model.queries) {
    std::string answer;
    switch (query) {
      case ModelQuery::kDeviceAttributes:
        // Counted even where the profile gives no answer.
        ++attributeQueries_;
        answer = profile_.deviceAttributes;
        break;
      case ModelQuery::kCellPixels:
        if (profile_.cellSize) {
          // Height comes before width: 10 x 20 cells answer 6;20;10.
          answer = "\x1b[6;" + std::to_string(profile_.cellHeight) + ";" +
                   std::to_string(profile_.cellWidth) + "t";
        }
        break;
      case ModelQuery::kTextAreaPixels:
        if (profile_.cellSize) {
          answer = "\x1b[4;" + std::to_string(profile_.cellHeight * model.rows()) + ";" +
                   std::to_string(profile_.cellWidth * model.columns()) + "t";
        }
        break;
      case ModelQuery::kGraphicsGeometry:
        if (profile_.graphicsGeometry) {
          // Width comes first here, with 2 pixels added: 80 x 25 cells of 6 x 13 give 482;327.
          answer = "\x1b[?2;0;" + std::to_string(profile_.cellWidth * model.columns() + 2) + ";" +
                   std::to_string(profile_.cellHeight * model.rows() + 2) + "S";
        }
        break;
      case ModelQuery::kKittyKeyboard:
        if (profile_.kittyKeyboard) answer = "\x1b[?0u";
        break;
      case ModelQuery::kKittyGraphics:
        if (profile_.kittyGraphics) answer = "\x1b_Gi=31;OK\x1b\\";
        break;
      case ModelQuery::kStatus:
        if (!profile_.deviceAttributes.empty()) answer = "\x1b[0n";
        break;
    }
    // Held, every answer waits: a terminal answers in order.
    if (holdAnswers_) {
      heldAnswers_ += answer;
    } else if (!answer.empty()) {
      WriteAll(master_, answer);
    }
  }
  // Queries left in place would be answered again after the next chunk.
  model.queries.clear();
}

// The condition is tested before the time, so a zero timeout still checks it once but reads
// nothing.
bool FakeTerminal::PumpUntil(const std::function<bool()>& done, Milliseconds timeout) {
  const Clock::time_point giveUp = Clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    const auto left = std::chrono::duration_cast<Milliseconds>(giveUp - Clock::now());
    if (left.count() <= 0) return false;
    // At a limited rate: a bucket of 10 ms worth of bytes, filled at the rate,
    // and read no further than it holds, as a link takes no more than it carries
    // and banks no time it stood idle.
    std::size_t room = 65536;
    int wait = static_cast<int>(std::min<long long>(left.count(), 50));
    if (bytesPerSecond_ > 0) {
      const Clock::time_point now = Clock::now();
      // At 9600 bytes a second the bucket holds 96: 5 ms of idling adds 48, a full second still
      // leaves 96.
      const double capacity = static_cast<double>(bytesPerSecond_) / 100;
      rateTokens_ = std::min(
          capacity, rateTokens_ + std::chrono::duration<double>(now - rateFilled_).count() *
                                      static_cast<double>(bytesPerSecond_));
      rateFilled_ = now;
      room = static_cast<std::size_t>(rateTokens_);
      if (room == 0) wait = 0;
    }
    // poll ignores a descriptor of -1, so waiting output does not wake the loop while the bucket
    // is empty. The short sleep lets it fill instead of spinning.
    pollfd watched[2] = {{room > 0 ? master_ : -1, POLLIN, 0}, {reports_, POLLIN, 0}};
    if (room == 0) usleep(1000);
    poll(watched, 2, wait);
    if ((watched[0].revents & POLLIN) != 0) {
      char buffer[65536];
      const ssize_t got = read(master_, buffer, std::min(room, sizeof buffer));
      if (got > 0 && bytesPerSecond_ > 0) rateTokens_ -= static_cast<double>(got);
      if (got > 0) {
        output_.append(buffer, static_cast<std::size_t>(got));
        model.Feed(std::string_view(buffer, static_cast<std::size_t>(got)));
        // Answered chunk by chunk, before more output is read.
        Answer();
      }
    }
    if ((watched[1].revents & POLLIN) != 0) ReadReports(Milliseconds(0));
  }
}

void FakeTerminal::PumpFor(Milliseconds duration) {
  PumpUntil([] { return false; }, duration);
}

void FakeTerminal::Type(std::string_view bytes) {
  WriteAll(master_, bytes);
}

void FakeTerminal::Resize(int columns, int rows) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  if (profile_.windowPixels) {
    // As xterm: its borders are in the pixels too.
    size.ws_xpixel = static_cast<unsigned short>(columns * profile_.cellWidth + 4);
    // For 80 x 25 cells of 6 x 13 the fields are 484 x 329; without windowPixels they stay zero.
    size.ws_ypixel = static_cast<unsigned short>(rows * profile_.cellHeight + 4);
  }
  ioctl(master_, TIOCSWINSZ, &size);
  if (model.columns() != columns || model.rows() != rows) model.Resize(columns, rows);
}

// Reaches the program alone, not its group. Start must have run, since kill reads a pid of -1 as a
// broadcast.
void FakeTerminal::Signal(int signal) {
  kill(program_, signal);
}

void FakeTerminal::HangUp() {
  close(master_);
  // The -1 tells WaitEnd to follow the reports alone and the destructor not to close the
  // descriptor twice.
  master_ = -1;
}

void FakeTerminal::HoldAnswers(bool hold) {
  holdAnswers_ = hold;
  if (!hold) {
    WriteAll(master_, heldAnswers_);
    heldAnswers_.clear();
  }
}

bool FakeTerminal::WaitStopped(Milliseconds timeout) {
  return PumpUntil([&] { return stopped_; }, timeout);
}

void FakeTerminal::Continue() {
  // stopped_ stays set until here, so without this the next WaitStopped would return at once on
  // the old stop.
  stopped_ = false;
  WriteAll(commands_, "C");
}

// Gives the raw wait status, or nothing if the time runs out first.
std::optional<int> FakeTerminal::WaitEnd(Milliseconds timeout) {
  if (master_ >= 0) {
    PumpUntil([&] { return endStatus_.has_value(); }, timeout);
    // The shell's report can come before the program's last bytes are read: they
    // are on the pty by now.
    if (endStatus_) PumpFor(Milliseconds(20));
  } else {
    const Clock::time_point giveUp = Clock::now() + timeout;
    while (!endStatus_ && Clock::now() < giveUp) ReadReports(Milliseconds(50));
  }
  return endStatus_;
}

termios FakeTerminal::Settings() const {
  termios settings{};
  // This process keeps its own slave descriptor, so the settings can still be read after the
  // program has ended.
  tcgetattr(slave_, &settings);
  return settings;
}

std::string FakeTerminal::SttyAll() const {
  const std::string command = "stty -a -F " + slaveName_;
  std::FILE* pipe = popen(command.c_str(), "r");
  // The text is empty when the command cannot be started.
  if (pipe == nullptr) return {};
  std::string text;
  char buffer[1024];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
  pclose(pipe);
  return text;
}

}  // namespace vexa::test
