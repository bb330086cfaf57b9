// The printer: 80-column lines ended by CR LF, sent to a file or device, or piped
// one print job at a time into a program started without a shell, so nothing a
// user typed is ever interpreted as a command.
#include "display/printer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "display/failure.h"
#include "display/services.h"

extern char** environ;

namespace vexa {
namespace {

// Printer lines are sent in writes of about this size at most.
constexpr std::size_t kWritePieceBytes = 64 * 1024;
constexpr std::size_t kPrinterColumns = 80;

struct Printer {
  bool toProgram = true;  // else to the file or device at `path`
  std::string path;
  std::vector<std::string> program;  // its name and arguments
  int output = -1;                   // the open file, or the pipe into the job's process
  pid_t process = -1;                // the job's process, for a program target
};

Printer& ThePrinter() {
  static Printer printer{.toProgram = true, .path = {}, .program = {"lp", "-s"}};
  return printer;
}

std::vector<std::string> SplitOnBlanks(std::string_view words) {
  std::vector<std::string> result;
  std::size_t start = 0;
  while ((start = words.find_first_not_of(" \t", start)) != std::string_view::npos) {
    const std::size_t end = std::min(words.find_first_of(" \t", start), words.size());
    result.emplace_back(words.substr(start, end - start));
    start = end;
  }
  return result;
}

[[noreturn]] void RefusePrint(const std::string& reason) {
  Refuse("cannot print: " + reason);
}

void StartFileJob(Printer& printer) {
  printer.output = open(printer.path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (printer.output < 0) RefusePrint("cannot open " + printer.path + ": " + std::strerror(errno));
}

void StartProgramJob(Printer& printer) {
  if (printer.program.empty()) RefusePrint("no program is named after the |");
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) RefusePrint(std::string("no pipe: ") + std::strerror(errno));

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaultSignals;
  sigemptyset(&defaultSignals);
  sigaddset(&defaultSignals, SIGPIPE);  // the program gets the usual SIGPIPE back
  posix_spawnattr_setsigdefault(&attributes, &defaultSignals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> arguments;
  for (std::string& word : printer.program) arguments.push_back(word.data());
  arguments.push_back(nullptr);
  pid_t process = -1;
  const int error =
      posix_spawnp(&process, arguments[0], &actions, &attributes, arguments.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[0]);
  if (error != 0) {
    close(pipeEnds[1]);
    RefusePrint("cannot start " + printer.program[0] + ": " + std::strerror(error));
  }
  printer.output = pipeEnds[1];
  printer.process = process;
}

// Waits for the job's process; empty when it exited with status 0, else what went wrong.
std::string FinishProcess(Printer& printer) {
  int status = 0;
  while (waitpid(printer.process, &status, 0) < 0 && errno == EINTR) {
  }
  printer.process = -1;
  const std::string& name = printer.program[0];
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    return name + " exited with status " + std::to_string(WEXITSTATUS(status));
  }
  if (WIFSIGNALED(status)) {
    return name + " was ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
           strsignal(WTERMSIG(status)) + ")";
  }
  return {};
}

// Ends the job; empty when it ended well, else what went wrong.
std::string FinishJob(Printer& printer) {
  const int closeError = close(printer.output) == 0 ? 0 : errno;
  printer.output = -1;
  if (printer.process >= 0) return FinishProcess(printer);
  if (closeError != 0) return "cannot write to " + printer.path + ": " + std::strerror(closeError);
  return {};
}

// A write failed: end the job and refuse. A program that stopped reading because it
// failed is reported by its exit status, which says more than the broken pipe.
[[noreturn]] void RefuseFailedWrite(Printer& printer, int writeError) {
  const std::string target = printer.process >= 0 ? printer.program[0] : printer.path;
  const std::string problem = FinishJob(printer);
  if (!problem.empty()) RefusePrint(problem);
  RefusePrint("cannot write to " + target + ": " + std::strerror(writeError));
}

void WriteAll(Printer& printer, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(printer.output, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      RefuseFailedWrite(printer, errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

void ConfigurePrinter(const char* setting) {
  // A printer that stops taking lines must show as a failed write, not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  Printer& printer = ThePrinter();
  if (setting == nullptr) {
    printer.toProgram = true;
    printer.path.clear();
    printer.program = {"lp", "-s"};
  } else if (setting[0] == '|') {
    printer.toProgram = true;
    printer.path.clear();
    printer.program = SplitOnBlanks(setting + 1);
  } else {
    printer.toProgram = false;
    printer.path = setting;
    printer.program.clear();
  }
}

void EndPrintJob() {
  Printer& printer = ThePrinter();
  if (printer.output < 0) return;
  const std::string problem = FinishJob(printer);
  if (!problem.empty()) RefusePrint(problem);
}

void PrinterLine(std::string_view text) {
  Printer& printer = ThePrinter();
  if (printer.output < 0) {
    if (printer.toProgram) {
      StartProgramJob(printer);
    } else {
      StartFileJob(printer);
    }
  }
  // Text wider than the paper continues on further lines; empty text still feeds one.
  // A long text goes out in pieces, so printing it takes no copy of the whole.
  std::string lines;
  std::size_t start = 0;
  do {
    lines.append(text.substr(start, kPrinterColumns)).append("\r\n");
    start += kPrinterColumns;
    if (lines.size() >= kWritePieceBytes) {
      WriteAll(printer, lines);
      lines.clear();
    }
  } while (start < text.size());
  if (!lines.empty()) WriteAll(printer, lines);
}

}  // namespace vexa
