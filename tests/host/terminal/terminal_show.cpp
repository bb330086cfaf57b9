// terminal_show [--log FILE] SNAPSHOT.json...
//
// Shows headless snapshots (a run's NNNN.json, with its .attr or .png) on the
// controlling terminal the way the terminal host does: the terminal asked what it
// can do (VEXA_TERMINAL forces a mode), the screen planned at its size and sent
// paced, the keys read and decoded. For the tests in real terminals and through a
// pty, and to look at the encoders by hand.
//
// SIGUSR1 shows the next snapshot; after the last it ends (status 0). Ctrl+C and
// the stop signals end it by that signal (a terminal gone as SIGHUP), Ctrl+Z and
// SIGTSTP suspend it, SIGWINCH
// redraws it at the new size, each with the terminal given back first where it
// ends or stops. The log gets one line a happening, flushed at once:
//   mode sixel cells 6x13 size 107x38 keyboard keypad
//   shown 1 bytes 31502        (the terminal answered the query after the frame)
//   key 28 ext | char 97 | resized 90x30 | suspended | resumed
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "host/stop_signals.h"
#include "host/terminal/frame_pacer.h"
#include "host/terminal/terminal_detect.h"
#include "host/terminal/terminal_frames.h"
#include "host/terminal/terminal_layout.h"
#include "host/terminal/terminal_session.h"
#include "host/terminal/terminal_signals.h"
#include "machine/failure.h"
#include "machine/stop.h"
#include "tests/host/terminal/shown_snapshot.h"
#include "tests/host/terminal/told_events.h"

namespace vexa {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int nextPipe[2] = {-1, -1};

extern "C" void RecordNext(int) {
  const char byte = 0;
  [[maybe_unused]] const ssize_t written = write(nextPipe[1], &byte, 1);
}

class Log {
 public:
  explicit Log(const std::optional<fs::path>& file) {
    if (file) out_.open(*file, std::ios::app);
  }
  void Line(const std::string& line) {
    if (out_.is_open()) out_ << line << std::endl;
  }

 private:
  std::ofstream out_;
};

class Show {
 public:
  Show(std::vector<test::ShownSnapshot> snapshots, Log& log)
      : snapshots_(std::move(snapshots)), log_(log) {}

  int Run() {
    session_.Take();
    std::vector<TerminalEvent> typed;
    capabilities_ = session_.Detect(typed);
    mode_ = ChooseTerminalMode(ReadTerminalMode(Setting("VEXA_TERMINAL")), capabilities_);
    session_.UseKeyboard(capabilities_.kittyKeyboard);
    if (capabilities_.answered) session_.AnswersQueries();
    if (mode_ == TerminalMode::kKitty) session_.UsesKittyImages();
    writer_.emplace(mode_);
    pacer_.emplace(capabilities_.answered);
    size_ = TerminalSizeOf(session_.Size(), capabilities_);
    log_.Line(std::string("mode ") + TerminalModeName(mode_) + " cells " +
              std::to_string(size_.cellWidth) + "x" + std::to_string(size_.cellHeight) + " size " +
              std::to_string(size_.columns) + "x" + std::to_string(size_.rows) + " keyboard " +
              (capabilities_.kittyKeyboard ? "kitty" : "keypad"));
    for (const TerminalEvent& event : typed) Take(event);

    TerminalInput input;
    std::string bytes;
    std::vector<TerminalEvent> events;
    for (;;) {
      if (const int signal = StopSignal()) {
        session_.GiveBack();
        return -signal;
      }
      const TerminalSignals came = TakeTerminalSignals();
      if (came.suspend) Suspend();
      if (came.resumed) {
        log_.Line("resumed");
        session_.Resume();
        RedrawWhole();
      }
      if (came.resized) {
        size_ = TerminalSizeOf(session_.Size(), capabilities_);
        log_.Line("resized " + std::to_string(size_.columns) + "x" + std::to_string(size_.rows));
        RedrawWhole();
      }
      if (TakeNext()) {
        if (++index_ >= snapshots_.size()) {
          session_.GiveBack();
          return 0;
        }
        changed_ = true;
      }
      const FramePacer::Decision decision =
          pacer_->Decide(Clock::now(), changed_, session_.OutputPending());
      if (decision.send) Present();

      std::optional<Clock::time_point> until = decision.retryAt;
      if (const auto deadline = input.Deadline(); deadline && (!until || *deadline < *until)) {
        until = deadline;
      }
      const int wake[] = {StopSignalDescriptor(), TerminalSignalDescriptor(), nextPipe[0]};
      session_.Wait(until, wake);
      if (!session_.Read(bytes)) {  // the terminal is gone: as a hangup
        session_.GiveBack();
        return -(StopSignal() != 0 ? StopSignal() : SIGHUP);
      }
      input.Feed(bytes, Clock::now(), events);
      input.Expire(Clock::now(), events);
      for (const TerminalEvent& event : events) {
        if (event.kind == TerminalEvent::Kind::kStop) {
          session_.GiveBack();
          return -SIGINT;
        }
        Take(event);
      }
      events.clear();
    }
  }

 private:
  static std::optional<std::string> Setting(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  }

  static bool TakeNext() {
    char drain[16];
    return read(nextPipe[0], drain, sizeof drain) > 0;
  }

  void Take(const TerminalEvent& event) {
    switch (event.kind) {
      case TerminalEvent::Kind::kReply:
        if (event.reply.kind == TerminalReply::Kind::kDeviceAttributes) {
          pacer_->Answered();
          if (awaitingShown_) {
            log_.Line("shown " + std::to_string(shownIndex_ + 1) + " bytes " +
                      std::to_string(lastFrameBytes_));
            awaitingShown_ = false;
          }
        }
        return;
      case TerminalEvent::Kind::kSuspend:
        return Suspend();
      case TerminalEvent::Kind::kStop:
        return;
      default:
        log_.Line(test::Told(event));
    }
  }

  // After a suspend the terminal may have a new size; the SIGCONT of its own
  // continue is no news.
  void Suspend() {
    log_.Line("suspended");
    session_.Suspend();
    log_.Line("resumed");
    TakeTerminalSignals();
    size_ = TerminalSizeOf(session_.Size(), capabilities_);
    RedrawWhole();
  }

  void RedrawWhole() {
    session_.DropPendingOutput();
    pacer_->Reset();
    writer_->Forget();
    changed_ = true;
  }

  void Present() {
    std::string out;
    writer_->Write(test::ScreenOfSnapshot(snapshots_[index_]), size_, out);
    out += kDeviceAttributesQuery;
    lastFrameBytes_ = out.size();
    session_.Write(out);
    pacer_->Sent(Clock::now());
    changed_ = false;
    awaitingShown_ = true;
    shownIndex_ = index_;
  }

  std::vector<test::ShownSnapshot> snapshots_;
  Log& log_;
  TerminalSession session_;
  TerminalCapabilities capabilities_;
  TerminalMode mode_ = TerminalMode::kBlocks;
  TerminalSize size_;
  std::optional<FramePacer> pacer_;
  std::size_t index_ = 0;
  bool changed_ = true;
  bool awaitingShown_ = false;
  std::size_t shownIndex_ = 0;  // the snapshot of the frame awaiting its answer
  std::size_t lastFrameBytes_ = 0;
  std::optional<TerminalFrameWriter> writer_;
};

}  // namespace
}  // namespace vexa

int main(int argc, char** argv) {
  using namespace vexa;
  std::optional<fs::path> logFile;
  std::vector<test::ShownSnapshot> snapshots;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string argument = argv[i];
      if (argument == "--log" && i + 1 < argc) {
        logFile = argv[++i];
      } else {
        snapshots.push_back(test::LoadShownSnapshot(argument));
      }
    }
  } catch (const std::exception& error) {
    std::cerr << "terminal_show: " << error.what() << "\n";
    return 2;
  }
  if (snapshots.empty()) {
    std::cerr << "usage: terminal_show [--log FILE] SNAPSHOT.json...\n";
    return 2;
  }
  if (pipe2(nextPipe, O_CLOEXEC | O_NONBLOCK) != 0) return 2;
  struct sigaction next {};
  next.sa_handler = RecordNext;
  sigemptyset(&next.sa_mask);
  CatchStopSignals();
  // SIGUSR1 is one of the stop signals of a run; for this tool it means the next snapshot.
  sigaction(SIGUSR1, &next, nullptr);
  CatchTerminalSignals();
  Log log(logFile);
  log.Line("pid " + std::to_string(getpid()));
  int status = 0;
  try {
    Show show(std::move(snapshots), log);
    status = show.Run();
  } catch (const Refusal& refusal) {
    std::cerr << "terminal_show: " << refusal.what() << "\n";
    return 1;
  }
  if (status < 0) EndBySignal(-status);
  return status;
}
