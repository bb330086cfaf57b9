// The printer targets of the desktop: a file or device every line is appended to,
// or a command each print job is piped into, run as other programs run a user's
// print command (/bin/sh -c, the job on its standard input, so nothing printed
// ever reaches the command line); and the spooler where no printer is set
// (spooler_printer.cpp).
//
// Printing never blocks beyond a stop (stop.h): a FIFO is opened without waiting
// for its reader, writes that cannot go on at once are waited for in short slices,
// and so is the end of a job's program; every slice is a stop check. A job cut
// short is let go of (AbandonJob): its program is ended before it can see the end
// of its input, so a spooler never takes a partial job for a whole one.
#include "host/printer_targets.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/child_process.h"
#include "host/spooler_printer.h"
#include "machine/printer.h"
#include "machine/services.h"
#include "machine/stop.h"

extern char** environ;

namespace vexa {
namespace {

// The shell that runs a print command.
constexpr char kShell[] = "/bin/sh";

// `text` without the blanks around it.
std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

[[noreturn]] void RefusePrint(const std::string& reason) {
  Refuse("cannot print: " + reason);
}

// close(2); an interrupted close has still closed the descriptor (Linux).
int CloseDescriptor(int descriptor) {
  return close(descriptor) == 0 || errno == EINTR ? 0 : errno;
}

// Every line appended to a file or device, which is opened for each job.
class FileTarget final : public PrinterTarget {
 public:
  explicit FileTarget(std::string path) : path_(std::move(path)) {}
  ~FileTarget() override { AbandonJob(); }

  // A FIFO is opened without waiting for its reader: until one comes, the open is
  // tried again a slice later.
  void StartJob() override {
    for (;;) {
      CheckStop();
      output_ = open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
      if (output_ >= 0) return;
      if (errno == ENXIO && IsFifo()) {
        poll(nullptr, 0, kWaitSliceMs);
      } else if (errno != EINTR) {
        RefusePrint("cannot open " + path_ + ": " + std::strerror(errno));
      }
    }
  }

  void Write(std::string_view bytes) override {
    if (const int error = WriteWhenReady(output_, bytes); error != 0) {
      AbandonJob();
      RefusePrint("cannot write to " + path_ + ": " + std::strerror(error));
    }
  }

  void EndJob() override {
    const int closeError = CloseDescriptor(output_);
    output_ = -1;
    if (closeError != 0) RefusePrint("cannot write to " + path_ + ": " + std::strerror(closeError));
  }

  // What was written stays written: a file has no way to take it back.
  void AbandonJob() noexcept override {
    if (output_ >= 0) CloseDescriptor(output_);
    output_ = -1;
  }

 private:
  bool IsFifo() const {
    struct stat status {};
    return stat(path_.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
  }

  std::string path_;
  int output_ = -1;
};

// Each job piped into a new run of a command by the shell.
class ProgramTarget final : public PrinterTarget {
 public:
  explicit ProgramTarget(std::string command) : command_(std::move(command)) {}
  ~ProgramTarget() override { AbandonJob(); }

  void StartJob() override {
    if (command_.empty()) RefusePrint("no command is given after the |");
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
      RefusePrint(std::string("no pipe: ") + std::strerror(errno));
    }
    pid_t process = -1;
    const int error = StartChild({kShell, "-c", command_}, environ, pipeEnds[0], -1, process);
    close(pipeEnds[0]);
    if (error != 0) {
      close(pipeEnds[1]);
      RefusePrint(std::string("cannot start ") + kShell + ": " + std::strerror(error));
    }
    // Our end never blocks: WriteWhenReady waits for it in slices.
    fcntl(pipeEnds[1], F_SETFL, fcntl(pipeEnds[1], F_GETFL) | O_NONBLOCK);
    output_ = pipeEnds[1];
    process_ = process;
  }

  // A program that stopped reading because it failed is reported by its exit
  // status, which says more than the broken pipe.
  void Write(std::string_view bytes) override {
    if (const int error = WriteWhenReady(output_, bytes); error != 0) {
      const std::string problem = Finish();
      if (!problem.empty()) RefusePrint(problem);
      RefusePrint("cannot write to " + command_ + ": " + std::strerror(error));
    }
  }

  void EndJob() override {
    const std::string problem = Finish();
    if (!problem.empty()) RefusePrint(problem);
  }

  // The program is ended while its input is still open: it never sees the end of
  // a job that was cut short.
  void AbandonJob() noexcept override {
    if (process_ >= 0) EndChildGroup(process_);
    process_ = -1;
    if (output_ >= 0) CloseDescriptor(output_);
    output_ = -1;
  }

 private:
  // Closes the job's input and waits for the shell; empty when it exited with
  // status 0, else what went wrong, read as the shell reports its command: 127
  // not found, 126 found but not runnable, 128 + n ended by signal n. A stop while
  // it waits leaves the process for AbandonJob.
  std::string Finish() {
    CloseDescriptor(output_);
    output_ = -1;
    const int status = WaitForChild(process_);
    process_ = -1;
    int signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    if (WIFEXITED(status)) {
      const int code = WEXITSTATUS(status);
      if (code == 0) return {};
      if (code == 127) return command_ + ": command not found";
      if (code == 126) return command_ + ": command cannot be run";
      if (code > 128 && code < 128 + NSIG) signal = code - 128;
      if (signal == 0) return command_ + " exited with status " + std::to_string(code);
    }
    return command_ + " was ended by signal " + std::to_string(signal) + " (" + strsignal(signal) +
           ")";
  }

  std::string command_;  // as the setting gives it, without the blanks around it
  int output_ = -1;      // the pipe into the job's shell
  pid_t process_ = -1;
};

}  // namespace

std::unique_ptr<PrinterTarget> MakePrinterTarget(const std::optional<std::string>& setting,
                                                 const std::string& program) {
  if (!setting) return MakeSpoolerPrinter(program);
  // A printer that stops taking lines must show as a failed write, not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  if (setting->starts_with('|')) {
    return std::make_unique<ProgramTarget>(
        std::string(Trimmed(std::string_view(*setting).substr(1))));
  }
  return std::make_unique<FileTarget>(*setting);
}

}  // namespace vexa
