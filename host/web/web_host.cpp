// The web device: frames on the page's <canvas>, the page's key events as the
// device's input, the page's printer panel, its clipboard (the copy key and the
// Copy button) and its live region, which says what changed on the screen. The real-time host
// (host/realtime_host.h) does the pacing, the blinking and the host keys. While
// the program sleeps, ASYNCIFY puts its stack aside and the browser runs: the
// page's timers and key events wake it, so an idle page sleeps.
#include "host/web/web_host.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/device.h"
#include "host/realtime_host.h"
#include "host/snapshot_json.h"
#include "host/web/web_keys.h"
#include "machine/cp437.h"
#include "machine/services.h"

// The page's side (web_host.js, Module.vexaHost). The bodies only call it: the
// logic is there, where clang-format does not take JavaScript for C++.

// Shows a frame: RGBA pixels (taken only when `changed`), and the line cursor's
// box in them when it is shown (width 0 when not).
EM_JS(void, vexa_web_present,
      (const std::uint8_t* rgba, int width, int height, int changed, int cursorLeft, int cursorTop,
       int cursorWidth, int cursorHeight, int cursorRgb),
      {
        Module.vexaHost.present(rgba, width, height, changed, cursorLeft, cursorTop, cursorWidth,
                                cursorHeight, cursorRgb);
      });

// Resolves after `milliseconds` (never, when negative), or sooner when a key
// arrives or the page asks the run to stop: 1 then, else 0.
EM_ASYNC_JS(int, vexa_web_sleep, (double milliseconds),
            { return await Module.vexaHost.sleep(milliseconds); });

// The oldest queued keydown: its code and key into the buffers, its modifier
// flags as the result, with its repeat flag; -1 when none is queued.
EM_JS(int, vexa_web_next_key, (char* code, int codeSize, char* key, int keySize),
      { return Module.vexaHost.nextKey(code, codeSize, key, keySize); });

EM_JS(int, vexa_web_stop_requested, (), { return Module.vexaHost.stopRequested(); });

EM_JS(void, vexa_web_full_screen, (), { Module.vexaHost.fullScreen(); });

EM_JS(void, vexa_web_wait_begins, (int kind, int seconds),
      { Module.vexaHost.waitBegins(kind, seconds); });

EM_JS(void, vexa_web_run_ends, (), { Module.vexaHost.runEnds(); });

// The host's announcement (a copy's), empty when it ends.
EM_JS(void, vexa_web_announce, (const char* utf8, int length),
      { Module.vexaHost.announce(UTF8ToString(utf8, length)); });

// What changed on the screen, in words, for the page's live region.
EM_JS(void, vexa_web_read_out, (const char* utf8, int length),
      { Module.vexaHost.readOut(UTF8ToString(utf8, length)); });

// The copy key's text for the page's clipboard (navigator.clipboard, which
// answers later: a refusal is the page's to say).
EM_JS(void, vexa_web_copy, (const char* utf8, int length),
      { Module.vexaHost.copy(UTF8ToString(utf8, length)); });

// A print job reaches the page in pieces of UTF-8 as it is printed, so that a job
// of any size is held by the page (as a Blob) and never whole in the module.
EM_JS(void, vexa_web_print_piece, (const char* utf8, int length),
      { Module.vexaHost.printPiece(utf8, length); });

EM_JS(void, vexa_web_print_job, (int complete), { Module.vexaHost.printJob(complete); });

EM_JS(void, vexa_web_snapshot,
      (int number, const char* json, int jsonLength, const std::uint8_t* attributes,
       int attributeLength, const std::uint8_t* rgb, int width, int height),
      {
        Module.vexaHost.snapshot(number, json, jsonLength, attributes, attributeLength, rgb, width,
                                 height);
      });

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
  kRepeat = 256,
};

class WebDevice final : public Device {
 public:
  TurnSource Turns() const override { return TurnSource::kEveryStopCheck; }

  // The page blinks the cursor with a timer of its own: the program sleeps.
  bool BlinksCursor() const override { return true; }

  void Present(const Frame& frame) override {
    const RgbImage& picture = frame.picture;
    if (frame.pixelsChanged || rgba_.empty()) {
      // RGBA as the canvas takes it, one 32-bit store a pixel (wasm is little-endian).
      const std::size_t pixelCount = picture.pixels.size() / 3;
      rgba_.resize(pixelCount);
      const std::uint8_t* rgb = picture.pixels.data();
      for (std::size_t i = 0; i < pixelCount; ++i, rgb += 3) {
        rgba_[i] = 0xFF000000u | std::uint32_t{rgb[2]} << 16 | std::uint32_t{rgb[1]} << 8 | rgb[0];
      }
    }
    const CursorBox cursor = frame.cursor.value_or(CursorBox{});
    vexa_web_present(reinterpret_cast<const std::uint8_t*>(rgba_.data()), picture.width,
                     picture.height, frame.pixelsChanged ? 1 : 0, cursor.left, cursor.top,
                     cursor.width, cursor.height,
                     cursor.red << 16 | cursor.green << 8 | cursor.blue);
  }

  // The page's clock (performance.now(), in milliseconds).
  DeviceTime Now() override { return static_cast<DeviceTime>(emscripten_get_now() * 1e6); }

  // A sleep whose time has come lets the page run only where it has not run for
  // a while: each time it runs costs the program a turn of the browser's event
  // loop (and a frame where one is due), which a program that waits many times
  // in a row without sleeping (at max speed) would pay at each wait.
  Woken SleepUntil(DeviceTime until) override {
    if (!input_.empty()) return Woken::kInput;
    const DeviceTime now = Now();
    if (until <= now && now - lastRan_ < kRunsAtLeastEvery) return Woken::kTime;
    const double milliseconds = until == kNever ? -1
                                : until <= now  ? 0
                                                : static_cast<double>(until - now) / 1e6;
    const bool woken = vexa_web_sleep(milliseconds) != 0;
    lastRan_ = Now();
    return woken ? Woken::kInput : Woken::kTime;
  }

  // One thread: nothing sleeps while the host runs, and the page's stop wakes a
  // sleep itself.
  void Wake() override {}

  std::optional<DeviceInput> PollInput() override {
    // A run the page asks to stop ends as closing the window does.
    if (vexa_web_stop_requested() != 0) return DeviceInput::Closed();
    while (input_.empty() && TranslateNextKey()) {
    }
    if (input_.empty()) return std::nullopt;
    const DeviceInput next = input_.front();
    input_.erase(input_.begin());
    return next;
  }

  void ToggleFullScreen() override { vexa_web_full_screen(); }

  void Announce(std::string_view message) override {
    vexa_web_announce(message.data(), static_cast<int>(message.size()));
  }

  std::optional<std::string> PutOnClipboard(std::string_view text) override {
    vexa_web_copy(text.data(), static_cast<int>(text.size()));
    return std::nullopt;
  }

  // The page's live region says what changed on the screen to a screen reader.
  bool ReadsOut() const override { return true; }
  void ReadOut(std::string_view words) override {
    vexa_web_read_out(words.data(), static_cast<int>(words.size()));
  }

  void WaitBegins(WaitKind kind, int seconds) override {
    vexa_web_wait_begins(static_cast<int>(kind), seconds);
  }

  void Restore() noexcept override { vexa_web_run_ends(); }

 private:
  // The next queued keydown as the key and the character it types; false when
  // none was queued.
  bool TranslateNextKey() {
    char code[64];
    char key[64];
    const int flags = vexa_web_next_key(code, sizeof code, key, sizeof key);
    if (flags < 0) return false;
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
      input_.push_back(DeviceInput::Key(*press, (flags & kRepeat) != 0));
    }
    if (const auto character = CharacterFromDom(down)) {
      input_.push_back(DeviceInput::Character(*character));
    }
    return true;
  }

  // A sleep of no time lets the page run at least this often (a 60 Hz frame).
  static constexpr DeviceTime kRunsAtLeastEvery = 16'000'000;

  std::vector<std::uint32_t> rgba_;
  std::vector<DeviceInput> input_;  // translated, not yet polled
  DeviceTime lastRan_ = 0;          // when the page last ran
};

// The snapshots of VEXA_SNAPSHOTS=events: at every wait and at the end, what the
// headless host writes into its files, told to the page's script instead.
class SnapshotEvents final : public RunRecords {
 public:
  void WaitBegins(WaitKind kind, int seconds) override {
    Tell(SnapshotEvent(kind), kind == WaitKind::kPause ? std::optional<int>(seconds) : std::nullopt,
         std::nullopt);
  }
  bool TakeKey(const KeyPress&, bool) override { return false; }
  void FrameShown() override {}
  void RunEnds(EndKind kind, int status) override {
    Tell(SnapshotEvent(kind), std::nullopt, status);
  }

 private:
  void Tell(const char* event, std::optional<int> seconds, std::optional<int> exitStatus) {
    const Machine& machine = SettledMachine();
    const std::string json = SnapshotJson(machine, event, seconds, exitStatus);
    RenderScreen(machine, picture_);
    const bool graphics = machine.mode == ScreenMode::kGraphics;
    vexa_web_snapshot(++count_, json.data(), static_cast<int>(json.size()),
                      graphics ? machine.graphics.pixels.data() : nullptr,
                      graphics ? static_cast<int>(machine.graphics.pixels.size()) : 0,
                      picture_.pixels.data(), picture_.width, picture_.height);
  }

  int count_ = 0;
  RgbImage picture_;
};

class PrinterPanel final : public PrinterTarget {
 public:
  explicit PrinterPanel(bool refuses) : refuses_(refuses) {}

  void StartJob() override {
    if (refuses_) Refuse("cannot print: the printer refuses every job (printer=refuse)");
    piece_.clear();
    started_ = true;
  }

  // Runs of plain ASCII (and control bytes) are the same in UTF-8 and go as they
  // are; the code page's other characters one by one.
  void Write(std::string_view bytes) override {
    const auto plain = [](char byte) { return static_cast<std::uint8_t>(byte) < 0x7F; };
    auto at = bytes.begin();
    while (at != bytes.end()) {
      const auto run = std::find_if_not(at, bytes.end(), plain);
      piece_.append(at, run);
      at = run;
      if (at != bytes.end()) AppendUtf8(piece_, UnicodeFromCp437(static_cast<std::uint8_t>(*at++)));
    }
    if (piece_.size() >= kPieceBytes) HandPiece();
  }

  void EndJob() override { Hand(/*complete=*/true); }

  // A job cut short still shows what was printed, marked as such.
  void AbandonJob() noexcept override {
    if (started_) Hand(/*complete=*/false);
  }

 private:
  static constexpr std::size_t kPieceBytes = 256 * 1024;

  void HandPiece() noexcept {
    if (!piece_.empty()) vexa_web_print_piece(piece_.data(), static_cast<int>(piece_.size()));
    piece_.clear();
  }

  void Hand(bool complete) noexcept {
    HandPiece();
    vexa_web_print_job(complete ? 1 : 0);
    started_ = false;
  }

  const bool refuses_;
  bool started_ = false;
  std::string piece_;  // UTF-8 not yet handed to the page
};

}  // namespace

std::unique_ptr<Device> MakeWebDevice() {
  return std::make_unique<WebDevice>();
}

std::unique_ptr<Host> MakeWebHost(WebHostSettings settings) {
  RealtimeSettings realtime;
  realtime.keys = std::move(settings.keys);
  realtime.endWhenKeysRunOut = settings.endWhenKeysRunOut;
  if (settings.snapshotEvents) {
    realtime.records = [](RecordHooks) { return std::make_unique<SnapshotEvents>(); };
  }
  return MakeRealtimeHost(MakeWebDevice(), std::move(realtime));
}

std::unique_ptr<PrinterTarget> MakePrinterPanel(bool refuses) {
  return std::make_unique<PrinterPanel>(refuses);
}

}  // namespace vexa
