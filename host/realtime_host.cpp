// The real-time host. A frame is rendered from the machine only when one is
// shown, never per drawing call; while the program waits the process sleeps on
// the device.
#include "host/realtime_host.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "host/posix_files.h"
#include "host/screen_words.h"
#include "host/script_typist.h"
#include "host/stop_signals.h"
#include "machine/stop.h"
#include "machine/text_layer.h"

namespace vexa {
namespace {

constexpr DeviceTime kNanosecondsPerSecond = 1'000'000'000;
constexpr DeviceTime kMillisecond = 1'000'000;

// While the program draws, a frame is shown at most this often.
constexpr DeviceTime kFrameInterval = 16 * kMillisecond;
// An announcement of the capture stays this long.
constexpr DeviceTime kAnnouncementTime = 2 * kNanosecondsPerSecond;

// Where the host's turn comes from while the program runs without waiting, by
// what the device can have:
//   - kTickerThread: an event ticker (below) asks for it every stop slice
//     (kWaitSliceMs), and wakes the device when a stop signal comes;
//   - kEveryStopCheck: each turn asks for the next, so every stop check is one,
//     and the turn is taken once this long has passed since the device last ran.
//     A turn lets the device run (a browser runs its page only while the program
//     sleeps), which costs more than a stop check: not every 20 ms.
// A turn takes the input that came meanwhile; where the device has no threads it
// also shows the screen as it stands, since nothing else shows it there until
// the program waits.
constexpr DeviceTime kTurnIntervalWithoutThreads = 50 * kMillisecond;

constexpr int kF11 = 87;  // PC scan code
constexpr int kC = 46;    // PC scan code

// value * num / den rounded down, without overflow for |num|, den up to about
// 2^31: value = q * den + r with 0 <= r < den, so the products are q * num and
// r * num.
std::int64_t MulDivFloor(std::int64_t value, std::int64_t num, std::int64_t den) {
  std::int64_t q = value / den;
  std::int64_t r = value % den;
  if (r < 0) {
    --q;
    r += den;
  }
  return q * num + r * num / den;
}

std::int64_t MulDivCeil(std::int64_t value, std::int64_t num, std::int64_t den) {
  return -MulDivFloor(-value, num, den);
}

// A thread that asks for the host's turn (RequestHostEvents) every stop slice
// while the program runs, and calls `wakeOnStop` when a stop signal comes. While
// the host sleeps on its device it sleeps too, so a waiting program costs nothing.
// Where the turn it asked for was not taken by the next slice, it cuts short the
// read of the input file the program may be waiting in (a slow mount), so the
// program makes its stop check. It touches nothing but the stop requests, that
// read and `wakeOnStop`, which must be safe from any thread.
class EventTicker {
 public:
  explicit EventTicker(std::function<void()> wakeOnStop) : wakeOnStop_(std::move(wakeOnStop)) {
    if (pipe2(control_, O_CLOEXEC | O_NONBLOCK) != 0) control_[0] = control_[1] = -1;
    // Stop signals go to the program's thread, where they cut its system calls short.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    for (const int signal : kStopSignals) sigaddset(&stopSignals, signal);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &stopSignals, &previous);
    running_ = pthread_create(
                   &thread_, nullptr,
                   [](void* ticker) -> void* {
                     static_cast<EventTicker*>(ticker)->Run();
                     return nullptr;
                   },
                   this) == 0;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }
  ~EventTicker() {
    quit_ = true;
    Wake();
    if (running_) pthread_join(thread_, nullptr);
    close(control_[0]);
    close(control_[1]);
  }
  EventTicker(const EventTicker&) = delete;
  EventTicker& operator=(const EventTicker&) = delete;

  // The host sleeps on its device from now on.
  void HostSleeps() { hostSleeps_ = true; }

  // The host runs again: the ticker ticks again.
  void HostRuns() {
    hostSleeps_ = false;
    if (idle_) Wake();
  }

 private:
  void Wake() {
    const char one = 1;
    [[maybe_unused]] const ssize_t written = write(control_[1], &one, 1);
  }

  void Run() {
    bool woken = false;
    while (!quit_) {
      bool idle = hostSleeps_;
      if (idle) {
        idle_ = true;
        idle = hostSleeps_;  // HostRuns sees idle_, or this sees it run again
        if (!idle) idle_ = false;
      }
      if (!idle) {
        // A turn asked for a slice ago and not yet taken: the program's thread may
        // be waiting in a read that no slice cuts short.
        if (HostEventsAskedFor()) CutProgramsFileReadShort();
        RequestHostEvents();
      }
      pollfd wakers[] = {{.fd = StopSignalDescriptor(), .events = POLLIN, .revents = 0},
                         {.fd = control_[0], .events = POLLIN, .revents = 0}};
      poll(wakers, 2, idle ? -1 : kWaitSliceMs);
      idle_ = false;
      char drained[64];
      if ((wakers[1].revents & POLLIN) != 0) {
        [[maybe_unused]] const ssize_t got = read(control_[0], drained, sizeof drained);
      }
      if (!woken && StopSignal() != 0) {
        wakeOnStop_();
        woken = true;
      }
    }
  }

  std::function<void()> wakeOnStop_;
  int control_[2] = {-1, -1};  // a pipe whose writing end wakes the thread
  std::atomic<bool> quit_{false};
  std::atomic<bool> hostSleeps_{false};
  std::atomic<bool> idle_{false};  // the thread sleeps until woken
  pthread_t thread_{};
  bool running_ = false;
};

// The device, restored as the host is taken down, also when making the host
// failed after the device was made.
struct OwnedDevice {
  explicit OwnedDevice(std::unique_ptr<Device> owned) : device(std::move(owned)) {}
  ~OwnedDevice() { device->Restore(); }
  OwnedDevice(const OwnedDevice&) = delete;
  OwnedDevice& operator=(const OwnedDevice&) = delete;
  std::unique_ptr<Device> device;
};

class RealtimeHost final : public Host {
 public:
  RealtimeHost(std::unique_ptr<Device> device, RealtimeSettings settings)
      : owned_(std::move(device)),
        device_(*owned_.device),
        turns_(device_.Turns()),
        deviceBlinks_(device_.BlinksCursor()),
        clock_(device_.Now(), ClockUnits()),
        typist_(std::move(settings.keys)),
        tell_(std::move(settings.tell)),
        endWhenKeysRunOut_(settings.endWhenKeysRunOut) {
    if (settings.records) {
      records_ = settings.records(RecordHooks{
          .now = [this] { return std::max(ClockUnits(), clock_.UnitsAt(device_.Now())); },
          .announce = [this](const std::string& message) { Announce(message); }});
    }
    if (device_.ReadsOut()) {
      words_.emplace();
      wordsRead_ = FollowTextLog();
    }
    if (turns_ == TurnSource::kTickerThread) ticker_.emplace([this] { device_.Wake(); });
    // Group 0 is typed ahead: it is in the keyboard before the program's first operation.
    typist_.TypeNextGroup();
    PresentFrame();
    lastTurn_ = device_.Now();
    if (turns_ == TurnSource::kEveryStopCheck) RequestHostEvents();
  }

  // The wait starts now, in real time: at max speed, or where drawing took longer
  // than its cost, the clock has stood still since the last wait or pacing. The
  // screen is shown as it begins, so the wait's screen is seen (and snapshot), and
  // then the script's next group is typed.
  void BeginWait(WaitKind kind, int seconds) override {
    AdvanceClockTo(clock_.UnitsAt(device_.Now()));
    PresentFrame();
    if (records_) records_->WaitBegins(kind, seconds);
    if (words_) {
      ReadWords();
      words_->WaitBegins(TheMachine());
      SayWords();
    }
    device_.WaitBegins(kind, seconds);
    typist_.TypeNextGroup();
  }

  void EndWait(WaitKind kind) override {
    if (!words_ || kind != WaitKind::kReadLine) return;
    ReadWords();
    words_->LineRead();
    SayWords();
  }

  // Sleeps first and shows the frame after, so the frame shows the screen as the
  // step that took the time left it: a white beam held by a busy count is seen.
  void Pace() override {
    const std::int64_t real = clock_.UnitsAt(device_.Now());
    // Drawing that took longer than its emulated cost banks no time to race through later.
    AdvanceClockTo(real - kFrameUnits);
    const std::int64_t behind = ClockUnits() - kFrameUnits;
    if (behind > real) {
      Sleep(clock_.TimeOf(behind), /*endOnInput=*/false);
      if (device_.Now() - lastFrame_ >= kFrameInterval) PresentFrame();
    } else if (device_.Now() - lastFrame_ >= kFrameInterval) {
      // The device shows the frame and takes its input as it runs.
      PresentFrame();
      Sleep(device_.Now(), /*endOnInput=*/false);
    }
  }

  void WaitUntil(std::int64_t deadline) override {
    // The keys of a scripted group that did not fit into the keyboard queue come
    // as the program makes room for them.
    if (typist_.TypeWhatFits()) {
      AdvanceClockTo(clock_.UnitsAt(device_.Now()));
      return;
    }
    if (endWhenKeysRunOut_ && deadline == kNoDeadline) throw ScriptExhausted{};
    PresentFrame();
    Sleep(deadline == kNoDeadline ? kNever : clock_.TimeOf(deadline), /*endOnInput=*/true);
    AdvanceClockTo(clock_.UnitsAt(device_.Now()));
  }

  // A turn while the program neither waits nor paces (see TurnSource above).
  void HandleEvents() override {
    if (turns_ == TurnSource::kEveryStopCheck) {
      RequestHostEvents();
      if (device_.Now() - lastTurn_ < kTurnIntervalWithoutThreads) return;
      PresentFrame();
    }
    Sleep(device_.Now(), /*endOnInput=*/false);
  }

  // The device keeps the screen as the program left it, without the line cursor.
  // The recordings are completed and the last snapshot taken even when the device
  // failed to show it.
  void Finish(EndKind kind, int status) override {
    std::exception_ptr failed;
    try {
      PresentFrame();
    } catch (...) {
      failed = std::current_exception();
    }
    if (records_) records_->RunEnds(kind, status);
    if (words_ && !failed) {
      ReadWords();
      words_->WaitBegins(TheMachine());
      SayWords();
    }
    if (failed) std::rethrow_exception(failed);
  }

 private:
  // Renders the machine's screen and shows it, with the line cursor on.
  void PresentFrame() {
    RenderScreen(TheMachine(), next_);
    const bool changed = next_.width != frame_.width || next_.height != frame_.height ||
                         next_.pixels != frame_.pixels;
    std::swap(frame_, next_);
    cursor_ = LineCursorBox(TheMachine());
    cursorShown_ = cursor_.has_value();
    lastFrame_ = device_.Now();
    device_.Present(Frame{frame_, changed, cursor_});
    if (records_) records_->FrameShown();
    // What the frame shows is said with it.
    if (words_ && FollowTextLog().number != wordsRead_.number) {
      ReadWords();
      SayWords();
    }
  }

  // The log's entries since the last read, to the words (those it let go of
  // meanwhile counted).
  void ReadWords() {
    std::uint64_t next = wordsRead_.number;
    wordsRead_ = ReadTextLog(wordsRead_, [this, &next](const LoggedText& entry) {
      if (entry.number > next) words_->Missed(entry.number - next);
      next = entry.number + 1;
      words_->Take(entry);
    });
  }

  void SayWords() {
    for (const std::string& words : words_->TakeWords()) device_.ReadOut(words);
  }

  // Shows the last frame again: the device lost it, or the cursor blinked.
  void PresentAgain() {
    device_.Present(Frame{frame_, false, cursorShown_ ? cursor_ : std::nullopt});
  }

  // While a line is read the cursor blinks, starting shown with every new frame
  // (a device that blinks it itself has it shown all along, as far as the host
  // is concerned).
  bool CursorOn(DeviceTime now) const {
    return cursor_.has_value() && (deviceBlinks_ || (now - lastFrame_) / kBlinkPhase % 2 == 0);
  }

  // The next moment something changes without input: the cursor's blink (unless
  // the device blinks it), the end of an announcement.
  DeviceTime NextChange(DeviceTime now) const {
    DeviceTime next = kNever;
    if (cursor_ && !deviceBlinks_) {
      next = lastFrame_ + ((now - lastFrame_) / kBlinkPhase + 1) * kBlinkPhase;
    }
    if (announcing_) next = std::min(next, announcementEnds_);
    return next;
  }

  void KeepUpTo(DeviceTime now) {
    // The line was read: what the device shows stays as it is until the next
    // frame; a device that blinks the cursor itself is told it is gone, so that
    // the blinking stops.
    if (cursor_ && !TheMachine().readingLine) {
      cursor_.reset();
      if (deviceBlinks_) device_.Present(Frame{frame_, false, std::nullopt});
      cursorShown_ = false;
    }
    if (CursorOn(now) != cursorShown_) {
      cursorShown_ = !cursorShown_;
      PresentAgain();
    }
    if (announcing_ && now >= announcementEnds_) {
      announcing_ = false;
      device_.Announce("");
    }
  }

  // What the screen says, one line per row of letters (the text screen as its 25
  // rows), to the device's clipboard; announced as a capture is.
  void CopyScreen() {
    const std::string text = ScreenText(TheMachine());
    const auto lines = std::count(text.begin(), text.end(), '\n');
    std::string message;
    if (text.find_first_not_of('\n') == std::string::npos) {
      message = "nothing to copy: the screen shows no text";
    } else if (const auto refused = device_.PutOnClipboard(text)) {
      message = "no copy: " + *refused;
    } else {
      message = "copied " + std::to_string(lines) + (lines == 1 ? " line" : " lines") + " of text";
    }
    if (tell_) tell_(message);
    Announce(message);
  }

  void Announce(const std::string& message) {
    device_.Announce(message);
    announcing_ = true;
    announcementEnds_ = device_.Now() + kAnnouncementTime;
  }

  // Lets the device run until `until` (kNever: for as long as it takes), taking
  // its input as it comes; at least once, even when `until` has passed. With
  // `endOnInput` it ends as soon as a key or character was delivered; keys that
  // deliver nothing (the host's own) do not end it. A stop ends it.
  void Sleep(DeviceTime until, bool endOnInput) {
    for (;;) {
      ThrowIfStopRequested();
      const DeviceTime now = device_.Now();
      KeepUpTo(now);
      {
        if (ticker_) ticker_->HostSleeps();
        struct Awake {
          std::optional<EventTicker>& ticker;
          ~Awake() {
            if (ticker) ticker->HostRuns();
          }
        } awake{ticker_};
        device_.SleepUntil(std::min(until, NextChange(now)));
      }
      lastTurn_ = device_.Now();
      ThrowIfStopRequested();
      if (DeliverInput() && endOnInput) return;
      if (device_.Now() >= until) return;
    }
  }

  // Takes all the input waiting; true when some of it went to the machine.
  bool DeliverInput() {
    bool delivered = false;
    while (const auto input = device_.PollInput()) {
      if (Take(*input)) delivered = true;
    }
    return delivered;
  }

  bool Take(const DeviceInput& input) {
    switch (input.kind) {
      case DeviceInput::Kind::kClosed:
        // The run ends with status 0, as EndProgram's does.
        throw Stopped{0};
      case DeviceInput::Kind::kRedraw:
        PresentAgain();
        return false;
      case DeviceInput::Kind::kCharacter:
        DeliverCharacter(input.character);
        return true;
      case DeviceInput::Kind::kKey:
        return TakeKey(input.press, input.repeat);
    }
    return false;
  }

  // Key repeats count as keys going down, as the PC's typematic made them.
  // Alt+Enter and F11 are the device's (full screen), the capture's keys the
  // capture's: neither is delivered.
  bool TakeKey(const KeyPress& press, bool repeat) {
    const bool plainF11 =
        press.scanCode == kF11 && !press.extended && !press.shift && !press.ctrl && !press.alt;
    if ((press.scanCode == scan::kEnter && press.alt) || plainF11) {
      if (!repeat) device_.ToggleFullScreen();
      return false;
    }
    if (press.scanCode == kC && !press.extended && press.ctrl && press.shift && !press.alt) {
      if (!repeat) CopyScreen();
      return false;
    }
    if (records_ && records_->TakeKey(press, repeat)) return false;
    DeliverKey(press);
    return true;
  }

  OwnedDevice owned_;
  Device& device_;
  const TurnSource turns_;
  const bool deviceBlinks_;  // the device blinks the line cursor itself
  const RealtimeClock clock_;
  ScriptTypist typist_;
  std::function<void(const std::string&)> tell_;
  const bool endWhenKeysRunOut_;
  RgbImage frame_;                   // the frame shown
  RgbImage next_;                    // the one before, kept for its buffer
  std::optional<CursorBox> cursor_;  // the line cursor of the frame shown, while a line is read
  bool cursorShown_ = false;
  DeviceTime lastFrame_ = 0;
  DeviceTime lastTurn_ = 0;  // when the device last ran
  bool announcing_ = false;
  DeviceTime announcementEnds_ = 0;
  std::unique_ptr<RunRecords> records_;
  std::optional<ScreenWords> words_;  // for a device that reads the screen out
  TextLogPosition wordsRead_;
  std::optional<EventTicker> ticker_;  // last: stopped first
};

}  // namespace

std::int64_t RealtimeClock::UnitsAt(DeviceTime time) const {
  return startUnits_ + MulDivFloor(time - start_, kUnitsPerSecond, kNanosecondsPerSecond);
}

DeviceTime RealtimeClock::TimeOf(std::int64_t units) const {
  return start_ + MulDivCeil(units - startUnits_, kNanosecondsPerSecond, kUnitsPerSecond);
}

std::unique_ptr<Host> MakeRealtimeHost(std::unique_ptr<Device> device, RealtimeSettings settings) {
  return std::make_unique<RealtimeHost>(std::move(device), std::move(settings));
}

}  // namespace vexa
