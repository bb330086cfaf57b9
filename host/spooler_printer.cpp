// The printer when VEXA_PRINTER is unset: the system's spooler through lp, or a
// file beside the data.
#include "host/spooler_printer.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/child_process.h"
#include "machine/services.h"

extern char** environ;

namespace vexa {
namespace {

// At most this much of what lp says on standard error is kept for a refusal.
constexpr std::size_t kKeptMessageBytes = 4096;

[[noreturn]] void RefusePrint(const std::string& reason) {
  Refuse("cannot print: " + reason);
}

// The folder for the job's temporary file: $TMPDIR, else /tmp.
std::string TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
}

// How one run of lp went.
struct SpoolerResult {
  enum Kind { kPrinted, kNoSpooler, kFailed } kind = kPrinted;
  std::string problem;  // for kNoSpooler and kFailed: why
};

// The first line of what lp said, without its line end.
std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

// Runs `lp -s` with the job file on its standard input. Its messages are read in
// the C locale: they are quoted in refusals, and "no default destination" is told
// apart by its words.
SpoolerResult RunSpooler(int job) {
  if (lseek(job, 0, SEEK_SET) < 0) return {SpoolerResult::kFailed, std::strerror(errno)};
  int messages[2];
  if (pipe2(messages, O_CLOEXEC) != 0) {
    return {SpoolerResult::kFailed, std::string("no pipe: ") + std::strerror(errno)};
  }
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "LC_ALL=", 7) != 0) environment.emplace_back(*entry);
  }
  environment.emplace_back("LC_ALL=C");
  std::vector<char*> environmentPointers;
  for (std::string& entry : environment) environmentPointers.push_back(entry.data());
  environmentPointers.push_back(nullptr);
  // A process group of its own, ended whole when a stop cuts the wait for it short.
  pid_t process = -1;
  const int error = StartChild({"lp", "-s"}, environmentPointers.data(), job, messages[1], process);
  close(messages[1]);
  if (error != 0) {
    close(messages[0]);
    if (error == ENOENT) return {SpoolerResult::kNoSpooler, "lp is not installed"};
    return {SpoolerResult::kFailed, std::string("cannot start lp: ") + std::strerror(error)};
  }

  // What lp says, and its end, are waited for in slices: a stop meanwhile ends lp
  // (whose job is then not printed) and the run.
  std::string said;
  int status = 0;
  try {
    char buffer[1024];
    for (;;) {
      const ssize_t got = ReadWhenReady(messages[0], buffer, sizeof buffer);
      if (got <= 0) break;
      if (said.size() < kKeptMessageBytes) said.append(buffer, static_cast<std::size_t>(got));
    }
    status = WaitForChild(process);
  } catch (...) {
    EndChildGroup(process);
    close(messages[0]);
    throw;
  }
  close(messages[0]);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  if (said.find("No default destination") != std::string::npos) {
    return {SpoolerResult::kNoSpooler, "lp has no default destination"};
  }
  std::string problem = WIFSIGNALED(status)
                            ? "lp was ended by signal " + std::to_string(WTERMSIG(status))
                            : "lp exited with status " + std::to_string(WEXITSTATUS(status));
  if (const std::string line = FirstLine(said); !line.empty()) problem += " (" + line + ")";
  return {SpoolerResult::kFailed, problem};
}

class SpoolerPrinter final : public PrinterTarget {
 public:
  explicit SpoolerPrinter(std::string program)
      : program_(std::move(program)), fallback_(PrintoutFileName(program_)) {}
  ~SpoolerPrinter() override { AbandonJob(); }

  void StartJob() override {
    if (toFile_) {
      output_ = OpenFallback();
      return;
    }
    std::string pattern = TemporaryFolder() + "/vexa-print-XXXXXX";
    output_ = mkostemp(pattern.data(), O_CLOEXEC);
    if (output_ < 0) {
      RefusePrint("cannot make a temporary file in " + TemporaryFolder() + ": " +
                  std::strerror(errno));
    }
    unlink(pattern.c_str());  // it lives as long as the job holds it open
  }

  void Write(std::string_view bytes) override {
    if (const int error = WriteWhenReady(output_, bytes); error != 0) {
      const std::string where = toFile_ ? fallback_ : "a temporary file";
      AbandonJob();
      RefusePrint("cannot write to " + where + ": " + std::strerror(error));
    }
  }

  void EndJob() override {
    if (!toFile_) {
      const SpoolerResult result = RunSpooler(output_);
      if (result.kind == SpoolerResult::kFailed) {
        AbandonJob();
        RefusePrint(result.problem);
      }
      if (result.kind == SpoolerResult::kNoSpooler) MoveJobToFallback(result.problem);
    }
    const int closeError = close(output_) == 0 ? 0 : errno;
    output_ = -1;
    if (closeError != 0) {
      RefusePrint("cannot write to " + fallback_ + ": " + std::strerror(closeError));
    }
  }

  void AbandonJob() noexcept override {
    if (output_ >= 0) close(output_);
    output_ = -1;
  }

 private:
  int OpenFallback() {
    const int file = open(fallback_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (file < 0) RefusePrint("cannot open " + fallback_ + ": " + std::strerror(errno));
    return file;
  }

  // From now on jobs go to the file: this one is copied there from its temporary
  // file. Where the working directory takes no file (a desktop launcher may start
  // the program in a folder of the system's), the file goes to the home folder.
  void MoveJobToFallback(const std::string& why) {
    toFile_ = true;
    int file = open(fallback_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    const char* home = std::getenv("HOME");
    if (file < 0 && (errno == EACCES || errno == EROFS || errno == EPERM) && home != nullptr &&
        home[0] != '\0') {
      fallback_ = std::string(home) + "/" + PrintoutFileName(program_);
      file = open(fallback_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    }
    if (file < 0) RefusePrint("cannot open " + fallback_ + ": " + std::strerror(errno));
    std::fprintf(stderr, "%s: %s: print jobs are appended to %s\n", program_.c_str(), why.c_str(),
                 fallback_.c_str());
    int error = lseek(output_, 0, SEEK_SET) < 0 ? errno : 0;
    char buffer[64 * 1024];
    while (error == 0) {
      const ssize_t got = read(output_, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) error = errno;
      if (got <= 0) break;
      error = WriteWhenReady(file, std::string_view(buffer, static_cast<std::size_t>(got)));
    }
    close(output_);
    output_ = file;
    if (error != 0) {
      AbandonJob();
      RefusePrint("cannot write to " + fallback_ + ": " + std::strerror(error));
    }
  }

  std::string program_;
  std::string fallback_;
  bool toFile_ = false;  // lp is missing or has no default destination
  int output_ = -1;      // the job's temporary file, or the fallback file
};

}  // namespace

std::string PrintoutFileName(const std::string& program) {
  return program + "-printout.txt";
}

std::unique_ptr<PrinterTarget> MakeSpoolerPrinter(const std::string& program) {
  return std::make_unique<SpoolerPrinter>(program);
}

}  // namespace vexa
