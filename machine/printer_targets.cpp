// The printer targets of the desktop: a file or device every line is appended to,
// or a program each print job is piped into, started without a shell, so nothing
// a user typed is ever interpreted as a command. The machine reaches the OS here.
#include "machine/printer_targets.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "machine/printer.h"
#include "machine/services.h"

extern char** environ;

namespace vexa {
namespace {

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

}  // namespace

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

}  // namespace vexa
