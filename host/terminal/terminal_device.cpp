// The terminal device. The frames go out as the terminal takes them: only when
// the screen changed, at most 30 a second, and never before the terminal has
// answered the device attributes' query sent after the last one (frame_pacer.h),
// so that over a slow link frames are dropped, never queued. The frame sent is
// always the screen as the last Present left it; one held back goes out as soon
// as the terminal may have it, also while the host sleeps.
//
// Ctrl+C is a stop request (as SIGINT), a terminal gone a hangup (as SIGHUP);
// Ctrl+Z and SIGTSTP give the terminal back and stop, SIGCONT and SIGWINCH draw
// everything again. The time suspended does not count: the run goes on where it
// stopped.
#include "host/terminal/terminal_device.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/stop_signals.h"
#include "host/terminal/frame_pacer.h"
#include "host/terminal/held_output.h"
#include "host/terminal/terminal_detect.h"
#include "host/terminal/terminal_frames.h"
#include "host/terminal/terminal_input.h"
#include "host/terminal/terminal_session.h"
#include "host/terminal/terminal_signals.h"
#include "machine/services.h"
#include "machine/stop.h"

namespace vexa {
namespace {

using Clock = std::chrono::steady_clock;

// The queries of the cell size, asked again after a resize: a new font size
// (kitty's, xterm's) comes as one.
constexpr char kCellSizeQueries[] = "\x1b[16t\x1b[14t\x1b[?2;1;0S";

// The signals of a terminal host caught for as long as the device lives.
struct CaughtTerminalSignals {
  CaughtTerminalSignals() { CatchTerminalSignals(); }
  ~CaughtTerminalSignals() { ReleaseTerminalSignals(); }
  CaughtTerminalSignals(const CaughtTerminalSignals&) = delete;
  CaughtTerminalSignals& operator=(const CaughtTerminalSignals&) = delete;
};

// A pipe whose writing end wakes a sleep from any thread.
class WakePipe {
 public:
  WakePipe() {
    if (pipe2(ends_, O_CLOEXEC | O_NONBLOCK) != 0) ends_[0] = ends_[1] = -1;
  }
  ~WakePipe() {
    if (ends_[0] >= 0) close(ends_[0]);
    if (ends_[1] >= 0) close(ends_[1]);
  }
  WakePipe(const WakePipe&) = delete;
  WakePipe& operator=(const WakePipe&) = delete;

  int Descriptor() const { return ends_[0]; }
  void Wake() {
    const char one = 1;
    [[maybe_unused]] const ssize_t written = write(ends_[1], &one, 1);
  }
  // True when woken since the last call.
  bool Take() {
    char drained[64];
    bool woken = false;
    while (ends_[0] >= 0 && read(ends_[0], drained, sizeof drained) > 0) woken = true;
    return woken;
  }

 private:
  int ends_[2] = {-1, -1};
};

class TerminalDevice final : public Device {
 public:
  explicit TerminalDevice(TerminalDeviceSettings settings)
      : programName_(std::move(settings.programName)) {
    held_.Hold();
    session_.Take();
    std::vector<TerminalEvent> typed;
    capabilities_ = session_.Detect(typed);
    const TerminalMode mode = ChooseTerminalMode(settings.forced, capabilities_);
    session_.UseKeyboard(capabilities_.kittyKeyboard);
    if (capabilities_.answered) session_.AnswersQueries();
    if (mode == TerminalMode::kKitty) session_.UsesKittyImages();
    writer_.emplace(mode);
    pacer_.emplace(capabilities_.answered);
    size_ = TerminalSizeOf(session_.Size(), capabilities_);
    // The keys typed while the terminal was asked come first, in order.
    for (const TerminalEvent& event : typed) Take(event);
  }

  ~TerminalDevice() override { Restore(); }
  TerminalDevice(const TerminalDevice&) = delete;
  TerminalDevice& operator=(const TerminalDevice&) = delete;

  TurnSource Turns() const override { return TurnSource::kTickerThread; }

  void Present(const Frame& frame) override {
    // The machine is as RenderScreen saw it for this frame; a frame of the same
    // pixels (the cursor blinked) keeps the screen taken before.
    if (frame.pixelsChanged || !screenTaken_) {
      TakeScreenOf(TheMachine(), screen_);
      screenTaken_ = true;
    }
    screen_.cursor = frame.cursor;
    waiting_ = true;
    SendIfItMay();
  }

  DeviceTime Now() override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
               .count() -
           suspended_;
  }

  Woken SleepUntil(DeviceTime until) override {
    for (;;) {
      Service();
      if (InputWaiting()) return Woken::kInput;
      if (Now() >= until) return Woken::kTime;
      std::optional<Clock::time_point> wakeAt;
      if (until != kNever) wakeAt = ClockTimeOf(until);
      const auto earliest = [&wakeAt](std::optional<Clock::time_point> other) {
        if (other && (!wakeAt || *other < *wakeAt)) wakeAt = other;
      };
      earliest(input_.Deadline());
      if (waiting_) earliest(retryAt_);
      const int wakers[] = {StopSignalDescriptor(), TerminalSignalDescriptor(), wake_.Descriptor()};
      if (gone_) {
        // Nothing more comes from the terminal: the stop it asked for is seen.
        return Woken::kInput;
      }
      session_.Wait(wakeAt, wakers);
      if (wake_.Take()) {
        Service();
        return Woken::kInput;
      }
    }
  }

  void Wake() override { wake_.Wake(); }

  std::optional<DeviceInput> PollInput() override {
    if (delivered_.empty()) Service();
    if (delivered_.empty()) return std::nullopt;
    const DeviceInput next = delivered_.front();
    delivered_.pop_front();
    return next;
  }

  // Shown in the terminal window's title, as the window host shows it in its own.
  void Announce(std::string_view message) override {
    session_.SetTitle(message.empty() ? std::string()
                                      : programName_ + " - " + std::string(message));
  }

  // The terminal is asked to keep the text (OSC 52); whether its settings let it
  // is not told back, so only a terminal gone is a refusal.
  std::optional<std::string> PutOnClipboard(std::string_view text) override {
    if (gone_ || !session_.Taken()) return "the terminal is gone";
    session_.Write(ClipboardSequence(text));
    return std::nullopt;
  }

  void Restore() noexcept override {
    session_.GiveBack();
    held_.Release();
  }

 private:
  // The device clock's `time` on the steady clock.
  Clock::time_point ClockTimeOf(DeviceTime time) const {
    return Clock::time_point(std::chrono::nanoseconds(time + suspended_));
  }

  bool InputWaiting() const { return !delivered_.empty() || StopSignal() != 0; }

  // Takes what the terminal sent and the signals that came, and sends a frame
  // held back where it now may go.
  void Service() {
    if (!gone_) {
      if (!session_.Read(bytes_)) {
        // The terminal is gone: the run ends as a hangup ends it.
        gone_ = true;
        RequestStop(SIGHUP);
      } else if (!bytes_.empty()) {
        input_.Feed(bytes_, Clock::now(), events_);
      }
    }
    if (const auto deadline = input_.Deadline(); deadline && *deadline <= Clock::now()) {
      input_.Expire(Clock::now(), events_);
    }
    std::vector<TerminalEvent> events;
    std::swap(events, events_);
    for (const TerminalEvent& event : events) Take(event);
    const TerminalSignals came = TakeTerminalSignals();
    if (came.suspend) Suspend();
    if (came.resumed) {
      session_.Resume();
      RedrawWhole();
    }
    if (came.resized) {
      cellSizes_ = TerminalDetection();
      RedrawWhole();
      session_.Write(kCellSizeQueries);
    }
    SendIfItMay();
  }

  void Take(const TerminalEvent& event) {
    switch (event.kind) {
      case TerminalEvent::Kind::kKey:
        delivered_.push_back(DeviceInput::Key(event.press, event.repeat));
        return;
      case TerminalEvent::Kind::kCharacter:
        delivered_.push_back(DeviceInput::Character(event.character));
        return;
      case TerminalEvent::Kind::kStop:
        RequestStop(SIGINT);
        return;
      case TerminalEvent::Kind::kSuspend:
        Suspend();
        return;
      case TerminalEvent::Kind::kReply:
        TakeReply(event.reply);
        return;
    }
  }

  void TakeReply(const TerminalReply& reply) {
    if (reply.kind == TerminalReply::Kind::kDeviceAttributes) {
      pacer_->Answered();
      return;
    }
    // An answer to the cell size's queries after a resize.
    cellSizes_.Take(reply);
    const TerminalCapabilities told = cellSizes_.Capabilities(session_.Size());
    if (told.cellWidth > 0 && told.cellHeight > 0 &&
        (told.cellWidth != capabilities_.cellWidth ||
         told.cellHeight != capabilities_.cellHeight)) {
      capabilities_.cellWidth = told.cellWidth;
      capabilities_.cellHeight = told.cellHeight;
      RedrawWhole();
    }
  }

  // Gives the terminal back and stops, as SIGTSTP's default does; once
  // continued, takes it again and draws everything.
  void Suspend() {
    const Clock::time_point from = Clock::now();
    session_.GiveBack();
    held_.Release();
    StopAsSuspended();
    // The SIGCONT of this very continuing is no news; a resize meanwhile is drawn anyway.
    TakeTerminalSignals();
    held_.Hold();
    session_.Take();
    suspended_ += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - from).count();
    RedrawWhole();
  }

  // The terminal's screen is not the last frame any more: the next is sent
  // whole, at the size the terminal has now, and nothing still queued of the
  // last goes out.
  void RedrawWhole() {
    size_ = TerminalSizeOf(session_.Size(), capabilities_);
    session_.DropPendingOutput();
    pacer_->Reset();
    writer_->Forget();
    waiting_ = screenTaken_;
  }

  // Sends the screen as it stands where the pacer lets a frame go now.
  void SendIfItMay() {
    if (!waiting_ || gone_ || !session_.Taken()) return;
    const Clock::time_point now = Clock::now();
    const FramePacer::Decision decision =
        pacer_->Decide(now, /*changed=*/true, session_.OutputPending());
    retryAt_ = decision.retryAt;
    if (!decision.send) return;
    waiting_ = false;
    frame_.clear();
    writer_->Write(screen_, size_, frame_);
    if (frame_.empty()) return;  // nothing changed
    frame_ += kDeviceAttributesQuery;
    session_.Write(frame_);
    pacer_->Sent(now);
  }

  const std::string programName_;
  CaughtTerminalSignals signals_;
  WakePipe wake_;
  HeldOutput held_;          // released after the terminal is given back
  TerminalSession session_;  // given back first as the device goes
  TerminalCapabilities capabilities_;
  TerminalDetection cellSizes_;  // the answers to the cell size's queries since a resize
  std::optional<TerminalFrameWriter> writer_;
  std::optional<FramePacer> pacer_;
  TerminalSize size_;
  TerminalInput input_;
  std::string bytes_;                  // read from the terminal
  std::vector<TerminalEvent> events_;  // decoded, not yet taken
  std::deque<DeviceInput> delivered_;  // for PollInput
  ScreenToShow screen_;                // the screen as the last Present left it
  bool screenTaken_ = false;
  bool waiting_ = false;  // screen_ has not been sent yet
  std::optional<Clock::time_point> retryAt_;
  std::string frame_;
  bool gone_ = false;           // the terminal hung up
  std::int64_t suspended_ = 0;  // nanoseconds spent suspended
};

}  // namespace

std::unique_ptr<Device> MakeTerminalDevice(TerminalDeviceSettings settings) {
  return std::make_unique<TerminalDevice>(std::move(settings));
}

void CheckTerminalMode(const std::string& value) {
  ReadTerminalMode(value);
}

}  // namespace vexa
