// The window host: the machine shown in a real SDL2 window and paced against real
// time, with SDL's key and window events fed into it. A frame is rendered from the
// machine only when one is shown, never per drawing call; while the program waits
// the process sleeps on SDL's event queue.
//
// The window is handled at least every 20 ms of real time however the program
// runs: at its waits, as its drawing is paced, and, while it neither waits nor
// paces (drawing at max speed, reading a file, printing), at the machine's stop
// checks, which an event ticker (a thread that only sets a flag) asks for. A
// closed window, a stop signal (SDL's own signal handlers are off) and a lost
// display all end the run through the runner.
#include "host/window/window_host.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "host/host.h"
#include "host/stop_signals.h"
#include "host/window/sdl.h"
#include "host/window/window_capture.h"
#include "host/window/window_keys.h"
#include "host/window/x11_watch.h"
#include "machine/services.h"
#include "machine/stop.h"

namespace vexa {
namespace {

using RealClock = std::chrono::steady_clock;

// The machine may run ahead of real time by one 60 Hz frame, no more.
constexpr std::int64_t kFrameUnits = kUnitsPerSecond / 60;
// While the program draws, a frame is shown at most this often.
constexpr auto kFrameInterval = std::chrono::milliseconds(16);
// While the program runs without waiting, its events are handled this often.
constexpr auto kEventInterval = std::chrono::milliseconds(20);
// While it waits, the process sleeps on the event queue at most this long at a
// time: a stop signal wakes it at once, a display that went away does not.
constexpr auto kLongestSleep = std::chrono::milliseconds(250);
// The line cursor is shown, then hidden, each for this long: it blinks at 2 Hz.
constexpr auto kBlinkPhase = std::chrono::milliseconds(250);
// The line cursor covers rows 14 and 15 of the 16-row character cell.
constexpr int kCursorTop = 14;
constexpr int kCursorHeight = 2;

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
constexpr int kF11 = 87;  // PC scan code

// Real time and clock units convert as whole seconds plus a remainder, so the
// products stay inside 64 bits however long the program runs.
std::int64_t UnitsFromRealDuration(RealClock::duration elapsed) {
  const std::int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
  return ns / kNanosecondsPerSecond * kUnitsPerSecond +
         ns % kNanosecondsPerSecond * kUnitsPerSecond / kNanosecondsPerSecond;
}

RealClock::duration RealDurationFromUnits(std::int64_t units) {
  const std::int64_t ns = units / kUnitsPerSecond * kNanosecondsPerSecond +
                          units % kUnitsPerSecond * kNanosecondsPerSecond / kUnitsPerSecond;
  return std::chrono::duration_cast<RealClock::duration>(std::chrono::nanoseconds(ns));
}

// A wait for SDL in whole milliseconds, rounded up so that it never ends early.
int WaitMilliseconds(RealClock::duration wait) {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
  return static_cast<int>(std::clamp<std::int64_t>(ms, 0, INT32_MAX));
}

[[noreturn]] void RefuseWindow(const std::string& why) {
  Refuse("cannot open a window: " + why + "; set VEXA_VIDEO=headless to run without one");
}

[[noreturn]] void RefuseWindow() {
  RefuseWindow(SDL_GetError());
}

// Where the picture goes in an output of the given size, centred, the rest black:
// the largest whole multiple of 640 x 480 that fits, or, when not even one does,
// the largest 4:3 box. Both screens are shown in the same box.
SDL_Rect PictureBox(int outputWidth, int outputHeight) {
  const int scale = std::min(outputWidth / kScreenWidth, outputHeight / kScreenHeight);
  int width = scale * kScreenWidth;
  int height = scale * kScreenHeight;
  if (scale == 0) {
    width = std::min(outputWidth, outputHeight * 4 / 3);
    height = width * 3 / 4;
  }
  return SDL_Rect{(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
}

// How the picture reaches its box: first enlarged by whole factors with
// nearest-neighbour (the largest that fit the box, each direction on its own, at
// least 1), then, only where that is not yet the box, scaled the rest of the way
// with linear filtering. Pixels stay sharp; only a last step of less than a whole
// factor (the 4:3 of the 720 x 400 text screen, a window of another size) blends.
struct ScalingSteps {
  int wholeWidth = 0;  // the picture after the nearest-neighbour step
  int wholeHeight = 0;
  bool linearStep = false;
};

ScalingSteps PlanScaling(int pictureWidth, int pictureHeight, const SDL_Rect& box) {
  const int factorX = std::max(1, box.w / pictureWidth);
  const int factorY = std::max(1, box.h / pictureHeight);
  ScalingSteps steps{factorX * pictureWidth, factorY * pictureHeight, false};
  steps.linearStep = steps.wholeWidth != box.w || steps.wholeHeight != box.h;
  return steps;
}

// Once the display is lost nothing may be asked of SDL any more: the system takes
// everything back as the process ends.
bool DisplayGone() {
  return LostDisplay().has_value();
}

// SDL's video, set up first and quit last. Where there is no display SDL falls
// back to drivers that show nothing; those count only when SDL_VIDEODRIVER names them.
// Without a Wayland display SDL is not sent looking for one: the Wayland library
// would complain on standard error beside our one line.
class SdlVideo {
 public:
  SdlVideo() {
    if (std::string why; !sdl::Load(why)) RefuseWindow(why);
    // Stop signals are ours (host/stop_signals.h), never turned into a quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const bool driverChosen = SDL_getenv("SDL_VIDEODRIVER") != nullptr;
    if (!driverChosen && SDL_getenv("WAYLAND_DISPLAY") == nullptr) {
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm");
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      if (!driverChosen && SDL_getenv("DISPLAY") == nullptr) RefuseWindow("no display found");
      RefuseWindow();
    }
    const std::string_view driver = SDL_GetCurrentVideoDriver();
    if (!driverChosen && (driver == "offscreen" || driver == "dummy")) {
      SDL_Quit();
      RefuseWindow("no display found");
    }
  }
  ~SdlVideo() {
    if (!DisplayGone()) SDL_Quit();
  }
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;
};

struct SdlDestroy {
  void operator()(SDL_Window* window) const {
    if (!DisplayGone()) SDL_DestroyWindow(window);
  }
  void operator()(SDL_Renderer* renderer) const {
    if (!DisplayGone()) SDL_DestroyRenderer(renderer);
  }
  void operator()(SDL_Texture* texture) const {
    if (!DisplayGone()) SDL_DestroyTexture(texture);
  }
};

template <typename T>
using SdlPointer = std::unique_ptr<T, SdlDestroy>;

// The window starts as the largest whole multiple of 640 x 480 that fits the
// usable desktop, at least 1x.
SDL_Window* OpenWindow(const std::string& title) {
  int scale = 1;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    scale = std::max(1, std::min(usable.w / kScreenWidth, usable.h / kScreenHeight));
  }
  SDL_Window* window =
      SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       scale * kScreenWidth, scale * kScreenHeight, SDL_WINDOW_RESIZABLE);
  if (window == nullptr) RefuseWindow();
  return window;
}

// SDL's software renderer into the window's own framebuffer: the picture is small
// enough for it on any machine, and it needs no OpenGL, which without a GPU (a
// virtual X server, a remote desktop) falls back to a rasteriser whose every frame
// costs milliseconds and a crowd of threads. SDL_RENDER_DRIVER and
// SDL_FRAMEBUFFER_ACCELERATION in the environment still choose otherwise.
SDL_Renderer* OpenRenderer(SDL_Window* window) {
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
  if (renderer == nullptr) RefuseWindow();
  return renderer;
}

// A thread that asks for the host's turn (RequestHostEvents) every kEventInterval
// while the program runs, and wakes the event wait when a stop signal comes. While
// the host sleeps on its event queue it sleeps too, so a waiting program costs
// nothing. It touches nothing but the stop requests and SDL_PushEvent, which may
// be called from any thread.
class EventTicker {
 public:
  EventTicker() : control_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    // Stop signals go to the program's thread, where they cut its system calls short.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    for (const int signal : kStopSignals) sigaddset(&stopSignals, signal);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &stopSignals, &previous);
    thread_ = std::thread([this] { Run(); });
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }
  ~EventTicker() {
    quit_ = true;
    Wake();
    thread_.join();
    close(control_);
  }
  EventTicker(const EventTicker&) = delete;
  EventTicker& operator=(const EventTicker&) = delete;

  // The host sleeps on its event queue from now on.
  void HostSleeps() { hostSleeps_ = true; }

  // The host runs again: the ticker ticks again.
  void HostRuns() {
    hostSleeps_ = false;
    if (idle_) Wake();
  }

 private:
  void Wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(control_, &one, sizeof one);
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
      if (!idle) RequestHostEvents();
      pollfd wakers[] = {{.fd = StopSignalDescriptor(), .events = POLLIN, .revents = 0},
                         {.fd = control_, .events = POLLIN, .revents = 0}};
      const int timeout = idle ? -1 : static_cast<int>(kEventInterval.count());
      poll(wakers, 2, timeout);
      idle_ = false;
      std::uint64_t count = 0;
      if ((wakers[1].revents & POLLIN) != 0) {
        [[maybe_unused]] const ssize_t got = read(control_, &count, sizeof count);
      }
      if (!woken && StopSignal() != 0) {
        SDL_Event event{};
        event.type = SDL_USEREVENT;
        SDL_PushEvent(&event);
        woken = true;
      }
    }
  }

  const int control_;  // an eventfd that wakes the thread
  std::atomic<bool> quit_{false};
  std::atomic<bool> hostSleeps_{false};
  std::atomic<bool> idle_{false};  // the thread sleeps until woken
  std::thread thread_;
};

class WindowHost final : public Host {
 public:
  WindowHost(const std::string& title, WindowSettings settings)
      : window_(OpenWindow(title)),
        renderer_(OpenRenderer(window_.get())),
        startTime_(RealClock::now()),
        startUnits_(ClockUnits()),
        capture_(title, std::move(settings), window_.get(),
                 [this] { return std::max(ClockUnits(), RealUnits(RealClock::now())); }) {
    WatchX11Display(window_.get());
    SDL_StartTextInput();
    Present();
  }

  // The screen must be up to date when the program starts waiting.
  void BeginWait(WaitKind, int) override { Present(); }

  // Sleeps first and shows the frame after, so the frame shows the screen as the
  // step that took the time left it: a white beam held by a busy count is seen.
  void Pace() override {
    const std::int64_t real = RealUnits(RealClock::now());
    // Drawing that took longer than its emulated cost banks no time to race through later.
    AdvanceClockTo(real - kFrameUnits);
    const std::int64_t clock = ClockUnits();
    if (clock > real + kFrameUnits) {
      SleepUntil(RealTimeOf(clock - kFrameUnits), /*endOnInput=*/false);
    }
    if (RealClock::now() - lastPresent_ >= kFrameInterval) {
      Present();
      HandlePendingEvents();
    }
  }

  void WaitUntil(std::int64_t deadline) override {
    Present();
    SleepUntil(deadline == kNoDeadline ? std::nullopt
                                       : std::optional<RealClock::time_point>(RealTimeOf(deadline)),
               /*endOnInput=*/true);
    AdvanceClockTo(RealUnits(RealClock::now()));
  }

  // A turn while the program neither waits nor paces.
  void HandleEvents() override {
    EndIfDisplayLost();
    HandlePendingEvents();
    EndIfDisplayLost();
  }

  void Finish(EndKind, int) override {
    if (!LostDisplay()) Present();
    capture_.Finish();
  }

 private:
  // A lost display ends the run as a failure, in one line.
  static void EndIfDisplayLost() {
    if (const auto lost = LostDisplay()) Refuse("lost the display: " + *lost);
  }

  std::int64_t RealUnits(RealClock::time_point at) const {
    return startUnits_ + UnitsFromRealDuration(at - startTime_);
  }

  RealClock::time_point RealTimeOf(std::int64_t units) const {
    return startTime_ + RealDurationFromUnits(units - startUnits_);
  }

  // Renders the machine's screen into the texture and shows it.
  void Present() {
    EndIfDisplayLost();
    RenderScreen(TheMachine(), frame_);
    int textureWidth = 0;
    int textureHeight = 0;
    if (texture_) SDL_QueryTexture(texture_.get(), nullptr, nullptr, &textureWidth, &textureHeight);
    if (textureWidth != frame_.width || textureHeight != frame_.height) {
      texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB24,
                                       SDL_TEXTUREACCESS_STREAMING, frame_.width, frame_.height));
      if (!texture_) Refuse(std::string("cannot show the screen: ") + SDL_GetError());
    }
    SDL_UpdateTexture(texture_.get(), nullptr, frame_.pixels.data(), frame_.width * 3);
    lastPresent_ = RealClock::now();
    Show();
    capture_.FrameShown();
  }

  // Shows the texture scaled into the window, with the line cursor when it is on.
  void Show() {
    SDL_Renderer* renderer = renderer_.get();
    int outputWidth = 0;
    int outputHeight = 0;
    SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight);
    const SDL_Rect box = PictureBox(outputWidth, outputHeight);
    const ScalingSteps steps = PlanScaling(frame_.width, frame_.height, box);
    SDL_Texture* picture = texture_.get();
    SDL_SetTextureScaleMode(picture, SDL_ScaleModeNearest);
    if (steps.linearStep &&
        (steps.wholeWidth != frame_.width || steps.wholeHeight != frame_.height)) {
      picture = WholeMultiple(steps.wholeWidth, steps.wholeHeight);
    }
    if (steps.linearStep) SDL_SetTextureScaleMode(picture, SDL_ScaleModeLinear);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, picture, nullptr, &box);
    if (LineCursorOn(RealClock::now())) DrawLineCursor(box);
    SDL_RenderPresent(renderer);
    EndIfDisplayLost();
  }

  // The picture enlarged by whole factors to `width` x `height` with
  // nearest-neighbour, in a texture of its own; the picture itself where the
  // renderer cannot draw into a texture.
  SDL_Texture* WholeMultiple(int width, int height) {
    int scaledWidth = 0;
    int scaledHeight = 0;
    if (scaled_) SDL_QueryTexture(scaled_.get(), nullptr, nullptr, &scaledWidth, &scaledHeight);
    if (scaledWidth != width || scaledHeight != height) {
      scaled_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB888,
                                      SDL_TEXTUREACCESS_TARGET, width, height));
      if (!scaled_) return texture_.get();
    }
    if (SDL_SetRenderTarget(renderer_.get(), scaled_.get()) != 0) return texture_.get();
    SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, nullptr);
    SDL_SetRenderTarget(renderer_.get(), nullptr);
    return scaled_.get();
  }

  // While a line is read the cursor blinks, starting shown with every new frame.
  bool LineCursorOn(RealClock::time_point now) const {
    return TheMachine().readingLine && (now - lastPresent_) / kBlinkPhase % 2 == 0;
  }

  RealClock::time_point NextBlink(RealClock::time_point now) const {
    return lastPresent_ + ((now - lastPresent_) / kBlinkPhase + 1) * kBlinkPhase;
  }

  // An underline in the text colour at the cursor's cell, scaled as the picture is.
  void DrawLineCursor(const SDL_Rect& box) {
    const TextCursor& cursor = CurrentCursor();
    // 8 pixels on the graphics screen, 9 on the text screen.
    const int cellWidth = frame_.width / kTextColumns;
    const int left = (cursor.column - 1) * cellWidth;
    const int top = (cursor.row - 1) * kCellHeight + kCursorTop;
    const auto outputX = [&](int x) { return box.x + x * box.w / frame_.width; };
    const auto outputY = [&](int y) { return box.y + y * box.h / frame_.height; };
    const SDL_Rect underline{outputX(left), outputY(top), outputX(left + cellWidth) - outputX(left),
                             outputY(top + kCursorHeight) - outputY(top)};
    const Color& color = TheMachine().registers[CurrentTextColor() & 0x0F];
    SDL_SetRenderDrawColor(renderer_.get(), Expand6To8(color.red), Expand6To8(color.green),
                           Expand6To8(color.blue), SDL_ALPHA_OPAQUE);
    SDL_RenderFillRect(renderer_.get(), &underline);
  }

  // Sleeps on SDL's event queue until real time reaches `until` (with none, for as
  // long as it takes), handling events as they come. With `endOnInput` it also ends
  // as soon as the events delivered a key or character. While a line is read it
  // wakes at each change of the cursor's blink. A stop ends it (the ticker wakes it).
  void SleepUntil(std::optional<RealClock::time_point> until, bool endOnInput) {
    ticker_.HostSleeps();
    struct Awake {
      EventTicker& ticker;
      ~Awake() { ticker.HostRuns(); }
    } awake{ticker_};
    for (;;) {
      ThrowIfStopRequested();
      EndIfDisplayLost();
      const auto now = RealClock::now();
      if (until && now >= *until) return;
      // A display that went away wakes no wait: each lasts a slice at most.
      int timeout = WaitMilliseconds(kLongestSleep);
      if (until) timeout = std::min(timeout, WaitMilliseconds(*until - now));
      if (TheMachine().readingLine) {
        timeout = std::min(timeout, WaitMilliseconds(NextBlink(now) - now));
      }
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, timeout) == 1) {
        const bool delivered = HandleEvent(event);
        if (HandlePendingEvents() || delivered) {
          if (endOnInput) return;
        }
      } else if (TheMachine().readingLine && !LostDisplay()) {
        Show();
      }
    }
  }

  // Handles every event already queued; true when one delivered a key or character.
  bool HandlePendingEvents() {
    bool delivered = false;
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1) {
      if (HandleEvent(event)) delivered = true;
    }
    return delivered;
  }

  // True when the event delivered a key or character to the machine.
  bool HandleEvent(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        // The window was closed: the run ends with status 0, as EndProgram's does.
        throw Stopped{0};
      case SDL_KEYDOWN:
        return HandleKeyDown(event.key);
      case SDL_TEXTINPUT:
        return DeliverTextInput(event.text.text);
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          Present();
        }
        return false;
      default:
        capture_.HandleEvent(event);
        return false;
    }
  }

  // Key repeats count as keys going down, as the PC's typematic made them.
  // Alt+Enter and F11 belong to the window: they toggle full screen and are not
  // delivered; nor are the capture's keys (Ctrl+F5, Ctrl+Alt+F5).
  bool HandleKeyDown(const SDL_KeyboardEvent& key) {
    const auto press = PcKeyFromSdl(key.keysym.scancode, key.keysym.mod);
    if (!press) return false;
    const bool plainF11 =
        press->scanCode == kF11 && !press->extended && !press->shift && !press->ctrl && !press->alt;
    if ((press->scanCode == scan::kEnter && press->alt) || plainF11) {
      if (key.repeat == 0) ToggleFullScreen();
      return false;
    }
    if (capture_.TakeKey(*press, key.repeat != 0)) return false;
    DeliverKey(*press);
    return true;
  }

  void ToggleFullScreen() {
    const bool full = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window_.get(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  }

  SdlVideo video_;
  SdlPointer<SDL_Window> window_;
  SdlPointer<SDL_Renderer> renderer_;
  SdlPointer<SDL_Texture> texture_;
  SdlPointer<SDL_Texture> scaled_;  // the picture at whole multiples, when it is scaled on
  RgbImage frame_;
  // The mapping of real time to clock units: startTime_ is startUnits_.
  RealClock::time_point startTime_;
  std::int64_t startUnits_ = 0;
  WindowCapture capture_;
  RealClock::time_point lastPresent_;
  EventTicker ticker_;  // last: stopped first
};

}  // namespace

std::unique_ptr<Host> MakeWindowHost(const std::string& programName, WindowSettings settings) {
  return std::make_unique<WindowHost>(programName, std::move(settings));
}

}  // namespace vexa
