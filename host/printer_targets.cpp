// The printer targets of the desktop: a file or device every line is appended to,
// or a program each print job is piped into, started without a shell, so nothing
// a user typed is ever interpreted as a command; and the spooler where no printer
// is set (spooler_printer.cpp).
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
    pid_t process = -1;
    const int error = StartChild(program_, environ, pipeEnds[0], -1, process);
    close(pipeEnds[0]);
    if (error != 0) {
      close(pipeEnds[1]);
      RefusePrint("cannot start " + program_[0] + ": " + std::strerror(error));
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
      RefusePrint("cannot write to " + program_[0] + ": " + std::strerror(error));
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
  // Closes the job's input and waits for its process; empty when it exited with
  // status 0, else what went wrong. A stop while it waits leaves the process for
  // AbandonJob.
  std::string Finish() {
    CloseDescriptor(output_);
    output_ = -1;
    const int status = WaitForChild(process_);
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

std::unique_ptr<PrinterTarget> MakePrinterTarget(const std::optional<std::string>& setting,
                                                 const std::string& program) {
  if (!setting) return MakeSpoolerPrinter(program);
  // A printer that stops taking lines must show as a failed write, not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  if (setting->starts_with('|')) {
    return std::make_unique<ProgramTarget>(SplitOnBlanks(std::string_view(*setting).substr(1)));
  }
  return std::make_unique<FileTarget>(*setting);
}

}  // namespace vexa
