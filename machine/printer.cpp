// The printer: 80-column lines ended by CR LF, sent to a file or device, or piped
// one print job at a time into a program started without a shell, so nothing a
// user typed is ever interpreted as a command. The machine reaches the OS here.
#include "machine/printer.h"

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
#include <utility>
#include <vector>

#include "machine/services.h"

extern char** environ;

namespace vexa {
namespace {

// Printer lines are sent in writes of about this size at most.
constexpr std::size_t kWritePieceBytes = 64 * 1024;
constexpr std::size_t kPrinterColumns = 80;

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

// Writes all of `bytes` to `descriptor`; the errno of a write that failed, else 0.
int WriteAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// Every line appended to a file or device, which is opened for each job.
class FileTarget final : public PrinterTarget {
 public:
  explicit FileTarget(std::string path) : path_(std::move(path)) {}
  ~FileTarget() override { AbandonJob(); }

  void StartJob() override {
    output_ = open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (output_ < 0) RefusePrint("cannot open " + path_ + ": " + std::strerror(errno));
  }

  void Write(std::string_view bytes) override {
    if (const int error = WriteAll(output_, bytes); error != 0) {
      AbandonJob();
      RefusePrint("cannot write to " + path_ + ": " + std::strerror(error));
    }
  }

  void EndJob() override {
    const int closeError = close(output_) == 0 ? 0 : errno;
    output_ = -1;
    if (closeError != 0) RefusePrint("cannot write to " + path_ + ": " + std::strerror(closeError));
  }

  // What was written stays written: a file has no way to take it back.
  void AbandonJob() noexcept override {
    if (output_ >= 0) close(output_);
    output_ = -1;
  }

 private:
  std::string path_;
  int output_ = -1;
};

// Each job piped into a new process of a program.
class ProgramTarget final : public PrinterTarget {
 public:
  explicit ProgramTarget(std::vector<std::string> program) : program_(std::move(program)) {}
  ~ProgramTarget() override { AbandonJob(); }

  void StartJob() override {
    if (program_.empty()) RefusePrint("no program is named after the |");
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
      RefusePrint(std::string("no pipe: ") + std::strerror(errno));
    }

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
    for (std::string& word : program_) arguments.push_back(word.data());
    arguments.push_back(nullptr);
    pid_t process = -1;
    const int error =
        posix_spawnp(&process, arguments[0], &actions, &attributes, arguments.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[0]);
    if (error != 0) {
      close(pipeEnds[1]);
      RefusePrint("cannot start " + program_[0] + ": " + std::strerror(error));
    }
    output_ = pipeEnds[1];
    process_ = process;
  }

  // A program that stopped reading because it failed is reported by its exit
  // status, which says more than the broken pipe.
  void Write(std::string_view bytes) override {
    if (const int error = WriteAll(output_, bytes); error != 0) {
      const std::string problem = Finish();
      if (!problem.empty()) RefusePrint(problem);
      RefusePrint("cannot write to " + program_[0] + ": " + std::strerror(error));
    }
  }

  void EndJob() override {
    const std::string problem = Finish();
    if (!problem.empty()) RefusePrint(problem);
  }

  void AbandonJob() noexcept override {
    if (output_ >= 0) close(output_);
    output_ = -1;
    if (process_ >= 0) {
      int status = 0;
      while (waitpid(process_, &status, 0) < 0 && errno == EINTR) {
      }
    }
    process_ = -1;
  }

 private:
  // Closes the job's input and waits for its process; empty when it exited with
  // status 0, else what went wrong.
  std::string Finish() {
    close(output_);
    output_ = -1;
    int status = 0;
    while (waitpid(process_, &status, 0) < 0 && errno == EINTR) {
    }
    process_ = -1;
    const std::string& name = program_[0];
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
      return name + " exited with status " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
      return name + " was ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
             strsignal(WTERMSIG(status)) + ")";
    }
    return {};
  }

  std::vector<std::string> program_;  // its name and arguments
  int output_ = -1;                   // the pipe into the job's process
  pid_t process_ = -1;
};

struct Printer {
  std::unique_ptr<PrinterTarget> target;
  bool jobRunning = false;
};

Printer& ThePrinter() {
  static Printer printer{
      .target = std::make_unique<ProgramTarget>(std::vector<std::string>{"lp", "-s"}),
      .jobRunning = false};
  return printer;
}

}  // namespace

void UsePrinterTarget(std::unique_ptr<PrinterTarget> target) {
  Printer& printer = ThePrinter();
  AbandonPrintJob();
  printer.target = std::move(target);
}

void ConfigurePrinter(const char* setting) {
  // A printer that stops taking lines must show as a failed write, not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  if (setting == nullptr) {
    UsePrinterTarget(std::make_unique<ProgramTarget>(std::vector<std::string>{"lp", "-s"}));
  } else if (setting[0] == '|') {
    UsePrinterTarget(std::make_unique<ProgramTarget>(SplitOnBlanks(setting + 1)));
  } else {
    UsePrinterTarget(std::make_unique<FileTarget>(setting));
  }
}

void EndPrintJob() {
  Printer& printer = ThePrinter();
  if (!printer.jobRunning) return;
  printer.jobRunning = false;
  printer.target->EndJob();
}

void AbandonPrintJob() noexcept {
  Printer& printer = ThePrinter();
  if (!printer.jobRunning) return;
  printer.jobRunning = false;
  printer.target->AbandonJob();
}

void PrinterLine(std::string_view text) {
  Printer& printer = ThePrinter();
  if (!printer.jobRunning) {
    printer.target->StartJob();
    printer.jobRunning = true;
  }
  // Text wider than the paper continues on further lines; empty text still feeds one.
  // A long text goes out in pieces, so printing it takes no copy of the whole.
  std::string lines;
  std::size_t start = 0;
  try {
    do {
      lines.append(text.substr(start, kPrinterColumns)).append("\r\n");
      start += kPrinterColumns;
      if (lines.size() >= kWritePieceBytes) {
        printer.target->Write(lines);
        lines.clear();
      }
    } while (start < text.size());
    if (!lines.empty()) printer.target->Write(lines);
  } catch (...) {
    // A target that refused a write has already let go of its job.
    printer.jobRunning = false;
    throw;
  }
}

}  // namespace vexa
