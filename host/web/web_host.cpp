// The web host. A frame is rendered from the machine only when one is shown, never
// per drawing call. While the program waits, ASYNCIFY puts its stack aside and the
// browser runs: the page's timers and key events wake it, so an idle page sleeps.
#include "host/web/web_host.h"

#include <emscripten/emscripten.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/host.h"
#include "host/script_typist.h"
#include "host/web/web_keys.h"
#include "machine/cp437.h"
#include "machine/services.h"
#include "machine/stop.h"

// The page's side (web_host.js, Module.vexaHost). The bodies only call it: the
// logic is there, where clang-format does not take JavaScript for C++.

// Shows a frame: RGBA pixels, and the line cursor's box in them when it is shown.
EM_JS(void, vexa_web_present,
      (const std::uint8_t* rgba, int width, int height, int cursorLeft, int cursorTop,
       int cursorWidth, int cursorHeight, int cursorRgb),
      {
        Module.vexaHost.present(rgba, width, height, cursorLeft, cursorTop, cursorWidth,
                                cursorHeight, cursorRgb);
      });

// Resolves after `milliseconds` (never, when negative), or sooner when a key
// arrives and `endOnInput` is set, or when the page asks the run to stop.
EM_ASYNC_JS(void, vexa_web_sleep, (double milliseconds, int endOnInput),
            { await Module.vexaHost.sleep(milliseconds, endOnInput); });

// The oldest queued keydown: its code and key into the buffers, its modifier
// flags as the result; -1 when none is queued.
EM_JS(int, vexa_web_next_key, (char* code, int codeSize, char* key, int keySize),
      { return Module.vexaHost.nextKey(code, codeSize, key, keySize); });

EM_JS(int, vexa_web_stop_requested, (), { return Module.vexaHost.stopRequested(); });

EM_JS(void, vexa_web_wait_begins, (int kind, int seconds),
      { Module.vexaHost.waitBegins(kind, seconds); });

EM_JS(void, vexa_web_run_ends, (), { Module.vexaHost.runEnds(); });

EM_JS(void, vexa_web_print_job, (const char* utf8, int length, int complete),
      { Module.vexaHost.printJob(UTF8ToString(utf8, length), complete); });

namespace vexa {
namespace {

// The modifier flags of vexa_web_next_key.
enum KeyFlag : int {
  kShift = 1,
  kCtrl = 2,
  kAlt = 4,
  kMeta = 8,
  kAltGraph = 16,
  kNumLock = 32,
  kCapsLock = 64,
  kScrollLock = 128,
};

// The machine may run ahead of real time by one 60 Hz frame, no more.
constexpr std::int64_t kFrameUnits = kUnitsPerSecond / 60;
// While the program draws, a frame is shown at most this often (milliseconds).
constexpr double kFrameInterval = 16;
// While it runs without waiting or pacing, the browser gets a turn this often.
constexpr double kTurnInterval = 50;
// The line cursor covers rows 14 and 15 of the 16-row character cell.
constexpr int kCursorTop = 14;
constexpr int kCursorHeight = 2;

// The page's clock (performance.now()), in milliseconds.
double Now() {
  return emscripten_get_now();
}

class WebHost final : public Host {
 public:
  explicit WebHost(KeyScript keys)
      : typist_(std::move(keys)), startTime_(Now()), startUnits_(ClockUnits()) {
    // Group 0 is typed ahead: it is in the keyboard before the program's first operation.
    typist_.TypeNextGroup();
    Present();
    lastTurn_ = Now();
    RequestHostEvents();
  }

  // The screen is shown as the wait begins, so the page sees what the program
  // waits on; then the script's next group is typed.
  void BeginWait(WaitKind kind, int seconds) override {
    Present();
    vexa_web_wait_begins(static_cast<int>(kind), seconds);
    typist_.TypeNextGroup();
  }

  // Sleeps first and shows the frame after, so the frame shows the screen as the
  // step that took the time left it. The browser shows a frame only once it runs
  // again, so a frame that no sleep came before is followed by a yield.
  void Pace() override {
    const std::int64_t real = RealUnits(Now());
    // Drawing that took longer than its emulated cost banks no time to race through later.
    AdvanceClockTo(real - kFrameUnits);
    const std::int64_t clock = ClockUnits();
    bool slept = false;
    if (clock > real + kFrameUnits) {
      SleepUntil(RealTimeOf(clock - kFrameUnits), /*endOnInput=*/false);
      slept = true;
    }
    if (Now() - lastPresent_ >= kFrameInterval) {
      Present();
      if (!slept) Sleep(0, /*endOnInput=*/false);
    }
  }

  void WaitUntil(std::int64_t deadline) override {
    // The keys of a scripted group that did not fit into the keyboard queue come
    // as the program makes room for them.
    if (typist_.TypeWhatFits()) {
      AdvanceClockTo(RealUnits(Now()));
      return;
    }
    Present();
    SleepUntil(deadline == kNoDeadline ? std::nullopt : std::optional<double>(RealTimeOf(deadline)),
               /*endOnInput=*/true);
    AdvanceClockTo(RealUnits(Now()));
  }

  // The machine's stop checks give the host a turn (it asks for every one): while
  // the program runs without waiting or pacing (at max speed, or searching a file
  // that gives few matches) the browser still runs every 50 ms, shows the screen as
  // it stands, takes keys, and can stop the run.
  void HandleEvents() override {
    RequestHostEvents();
    if (Now() - lastTurn_ < kTurnInterval) return;
    Present();
    Sleep(0, /*endOnInput=*/false);
  }

  // The page keeps the screen as the program left it, without the line cursor.
  void Finish(EndKind, int) override {
    Present();
    vexa_web_run_ends();
  }

 private:
  std::int64_t RealUnits(double at) const {
    const double units = (at - startTime_) * (static_cast<double>(kUnitsPerSecond) / 1000.0);
    return startUnits_ + static_cast<std::int64_t>(units);
  }

  double RealTimeOf(std::int64_t units) const {
    return startTime_ + static_cast<double>(units - startUnits_) *
                            (1000.0 / static_cast<double>(kUnitsPerSecond));
  }

  // Renders the machine's screen and hands it to the page, with the line cursor
  // while a line is read (the page blinks it).
  void Present() {
    RenderScreen(TheMachine(), frame_);
    // RGBA as the canvas takes it, one 32-bit store a pixel (wasm is little-endian).
    const std::size_t pixelCount = frame_.pixels.size() / 3;
    rgba_.resize(pixelCount);
    const std::uint8_t* rgb = frame_.pixels.data();
    for (std::size_t i = 0; i < pixelCount; ++i, rgb += 3) {
      rgba_[i] = 0xFF000000u | std::uint32_t{rgb[2]} << 16 | std::uint32_t{rgb[1]} << 8 | rgb[0];
    }
    int cursorWidth = 0;
    int cursorLeft = 0;
    int cursorTop = 0;
    int cursorRgb = 0;
    if (TheMachine().readingLine) {
      const TextCursor& cursor = CurrentCursor();
      // 8 pixels on the graphics screen, 9 on the text screen.
      cursorWidth = frame_.width / kTextColumns;
      cursorLeft = (cursor.column - 1) * cursorWidth;
      cursorTop = (cursor.row - 1) * kCellHeight + kCursorTop;
      const Color& color =
          TheMachine().registers[static_cast<std::size_t>(CurrentTextColor() & 0x0F)];
      cursorRgb =
          Expand6To8(color.red) << 16 | Expand6To8(color.green) << 8 | Expand6To8(color.blue);
    }
    vexa_web_present(reinterpret_cast<const std::uint8_t*>(rgba_.data()), frame_.width,
                     frame_.height, cursorLeft, cursorTop, cursorWidth,
                     cursorWidth == 0 ? 0 : kCursorHeight, cursorRgb);
    lastPresent_ = Now();
  }

  // Lets the browser run for `milliseconds` (until a key arrives, with
  // `endOnInput`), then delivers what arrived. True when a key or character was
  // delivered. A run the page asks to stop ends here, as closing the window does.
  bool Sleep(double milliseconds, bool endOnInput) {
    vexa_web_sleep(milliseconds, endOnInput ? 1 : 0);
    lastTurn_ = Now();
    if (vexa_web_stop_requested() != 0) throw Stopped{0};
    return DeliverQueuedKeys();
  }

  // Sleeps until the page's clock reaches `until` (with none, for as long as it
  // takes). With `endOnInput` it also ends as soon as a key or character was
  // delivered; keys that deliver nothing (Shift alone) do not end it.
  void SleepUntil(std::optional<double> until, bool endOnInput) {
    for (;;) {
      const double now = Now();
      if (until && now >= *until) return;
      if (Sleep(until ? *until - now : -1, endOnInput) && endOnInput) return;
    }
  }

  // Key repeats count as keys going down, as the PC's typematic made them.
  bool DeliverQueuedKeys() {
    bool delivered = false;
    char code[64];
    char key[64];
    for (;;) {
      const int flags = vexa_web_next_key(code, sizeof code, key, sizeof key);
      if (flags < 0) return delivered;
      const DomKeyDown down{.code = code,
                            .key = key,
                            .shift = (flags & kShift) != 0,
                            .ctrl = (flags & kCtrl) != 0,
                            .alt = (flags & kAlt) != 0,
                            .meta = (flags & kMeta) != 0,
                            .altGraph = (flags & kAltGraph) != 0,
                            .numLock = (flags & kNumLock) != 0,
                            .capsLock = (flags & kCapsLock) != 0,
                            .scrollLock = (flags & kScrollLock) != 0};
      if (const auto press = PcKeyFromDom(down)) {
        DeliverKey(*press);
        delivered = true;
      }
      if (const auto character = CharacterFromDom(down)) {
        DeliverCharacter(*character);
        delivered = true;
      }
    }
  }

  ScriptTypist typist_;
  RgbImage frame_;
  std::vector<std::uint32_t> rgba_;
  // The mapping of the page's clock to clock units: startTime_ is startUnits_.
  double startTime_ = 0;
  std::int64_t startUnits_ = 0;
  double lastPresent_ = 0;
  double lastTurn_ = 0;  // when the browser last ran
};

class PrinterPanel final : public PrinterTarget {
 public:
  void StartJob() override { job_.clear(); }

  void Write(std::string_view bytes) override {
    for (const char byte : bytes) {
      const auto character = static_cast<std::uint8_t>(byte);
      if (character < 0x20) {
        job_.push_back(byte);
      } else {
        AppendUtf8(job_, UnicodeFromCp437(character));
      }
    }
  }

  void EndJob() override { Hand(/*complete=*/true); }

  // A job cut short still shows what was printed, marked as such.
  void AbandonJob() noexcept override {
    if (!job_.empty()) Hand(/*complete=*/false);
  }

 private:
  void Hand(bool complete) noexcept {
    vexa_web_print_job(job_.data(), static_cast<int>(job_.size()), complete ? 1 : 0);
    job_.clear();
  }

  std::string job_;  // UTF-8
};

}  // namespace

std::unique_ptr<Host> MakeWebHost(KeyScript keys) {
  return std::make_unique<WebHost>(std::move(keys));
}

std::unique_ptr<PrinterTarget> MakePrinterPanel() {
  return std::make_unique<PrinterPanel>();
}

}  // namespace vexa
