#include "host/transcript.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <optional>
#include <utility>

#include "host/stop_signals.h"
#include "machine/services.h"
#include "machine/stop.h"

namespace vexa {

TranscriptOutput::TranscriptOutput(const std::string& setting) {
  if (setting == "-") {
    descriptor_ = STDOUT_FILENO;
    name_ = "to standard output";
    return;
  }
  name_ = setting;
  owned_ = true;
  for (;;) {
    descriptor_ = open(setting.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor_ >= 0) return;
    if (errno == EINTR && StopSignal() == 0) continue;
    Refuse(Failure(errno));
  }
}

std::string TranscriptOutput::Failure(int error) const {
  return "cannot write the transcript " + name_ + ": " + std::strerror(error);
}

TranscriptOutput::~TranscriptOutput() {
  if (owned_ && descriptor_ >= 0) close(descriptor_);
}

int TranscriptOutput::Write(std::string_view bytes) {
  return WriteAllUnlessStopped(descriptor_, bytes);
}

namespace {

// While the log is drained, lines are written once this much is waiting; at every
// wait, turn and pace, whatever is waiting.
constexpr std::size_t kWriteAtLeast = 64 * 1024;

class TranscriptHost final : public Host {
 public:
  TranscriptHost(std::unique_ptr<Host> host, std::unique_ptr<TranscriptOutput> output)
      : host_(std::move(host)), output_(std::move(output)), read_(FollowTextLog()) {
    OnTextLogFull([this] { Drain(); });
  }
  ~TranscriptHost() override {
    OnTextLogFull(nullptr);
    StopTextLog();
  }
  TranscriptHost(const TranscriptHost&) = delete;
  TranscriptHost& operator=(const TranscriptHost&) = delete;

  void BeginWait(WaitKind kind, int seconds) override {
    ReadLog();
    lines_.RowsShown();
    WriteOut();
    host_->BeginWait(kind, seconds);
  }

  void EndWait(WaitKind kind) override {
    host_->EndWait(kind);
    if (kind != WaitKind::kReadLine) return;
    ReadLog();
    lines_.LineRead();
    WriteOut();
  }

  void Pace() override {
    host_->Pace();
    if (FollowTextLog().number != read_.number) {
      ReadLog();
      WriteOut();
    }
  }

  void WaitUntil(std::int64_t deadline) override { host_->WaitUntil(deadline); }

  void HandleEvents() override {
    host_->HandleEvents();
    if (FollowTextLog().number != read_.number) {
      ReadLog();
      WriteOut();
    }
  }

  // The host finishes first (its recordings and last snapshot do not wait for a
  // transcript that cannot be written).
  void Finish(EndKind kind, int status) override {
    std::exception_ptr failed;
    try {
      host_->Finish(kind, status);
    } catch (...) {
      failed = std::current_exception();
    }
    ReadLog();
    lines_.RunEnds(TheMachine());
    WriteOut();
    if (failed) std::rethrow_exception(failed);
  }

 private:
  void ReadLog() {
    read_ = ReadTextLog(read_, [this](const LoggedText& entry) { lines_.Take(entry); });
  }

  // The log is full, inside a service that letters or prints: nothing may be
  // refused here, so a failed write is kept for the next turn.
  void Drain() {
    ReadLog();
    if (error_ != 0) {
      lines_.Lines().clear();  // the run ends on the failure: nothing more is written
    } else if (lines_.Lines().size() >= kWriteAtLeast) {
      Send();
    }
  }

  void WriteOut() {
    if (error_ == 0) Send();
    if (error_ != 0) {
      lines_.Lines().clear();
      const int error = std::exchange(error_, -1);
      if (error > 0) Refuse(output_->Failure(error));
    }
  }

  void Send() {
    std::string& lines = lines_.Lines();
    if (lines.empty()) return;
    error_ = output_->Write(lines);
    lines.clear();
  }

  std::unique_ptr<Host> host_;
  std::unique_ptr<TranscriptOutput> output_;
  TextLogPosition read_;
  TranscriptLines lines_;
  int error_ = 0;  // of the first write that failed; -1 once it was reported
};

}  // namespace

std::unique_ptr<Host> WithTranscript(std::unique_ptr<Host> host,
                                     std::unique_ptr<TranscriptOutput> output) {
  return std::make_unique<TranscriptHost>(std::move(host), std::move(output));
}

}  // namespace vexa
