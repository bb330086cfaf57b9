// The window device: the machine's frames shown in a real SDL2 window, SDL's key
// and window events reported as the device's input. The real-time host
// (host/realtime_host.h) does the pacing, the blinking and the host keys; this
// file only draws, sleeps on SDL's event queue and translates.
//
// A closed window, a stop signal (SDL's own signal handlers are off; the host
// wakes the event queue) and a lost display all end the run through the runner.
#include "host/window/window_host.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/device.h"
#include "host/window/sdl.h"
#include "host/window/window_keys.h"
#include "host/window/x11_watch.h"
#include "machine/services.h"

namespace vexa {
namespace {

// While it waits, the process sleeps on the event queue at most this long at a
// time: a stop signal wakes it at once, a display that went away does not.
constexpr DeviceTime kLongestSleep = 250'000'000;

// A wait for SDL in whole milliseconds, rounded up so that it never ends early.
int WaitMilliseconds(DeviceTime nanoseconds) {
  const DeviceTime ms = (nanoseconds + 999'999) / 1'000'000;
  return static_cast<int>(std::clamp<DeviceTime>(ms, 0, INT32_MAX));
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

class WindowDevice final : public Device {
 public:
  explicit WindowDevice(const std::string& title)
      : window_(OpenWindow(title)), renderer_(OpenRenderer(window_.get())), title_(title) {
    WatchX11Display(window_.get());
    SDL_StartTextInput();
  }

  TurnSource Turns() const override { return TurnSource::kTickerThread; }

  void Present(const Frame& frame) override {
    EndIfDisplayLost();
    const RgbImage& picture = frame.picture;
    int textureWidth = 0;
    int textureHeight = 0;
    if (texture_) SDL_QueryTexture(texture_.get(), nullptr, nullptr, &textureWidth, &textureHeight);
    if (textureWidth != picture.width || textureHeight != picture.height) {
      texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB24,
                                       SDL_TEXTUREACCESS_STREAMING, picture.width, picture.height));
      if (!texture_) Refuse(std::string("cannot show the screen: ") + SDL_GetError());
      SDL_UpdateTexture(texture_.get(), nullptr, picture.pixels.data(), picture.width * 3);
    } else if (frame.pixelsChanged) {
      SDL_UpdateTexture(texture_.get(), nullptr, picture.pixels.data(), picture.width * 3);
    }
    Show(picture.width, picture.height, frame.cursor);
  }

  DeviceTime Now() override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  Woken SleepUntil(DeviceTime until) override {
    EndIfDisplayLost();
    if (!input_.empty()) return Woken::kInput;
    const DeviceTime now = Now();
    // A display that went away wakes no wait: each lasts a slice at most.
    const int timeout = until <= now ? 0 : WaitMilliseconds(std::min(until - now, kLongestSleep));
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, timeout) != 1) return Woken::kTime;
    Translate(event);
    return Woken::kInput;
  }

  // SDL_PushEvent may be called from any thread.
  void Wake() override {
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    SDL_PushEvent(&event);
  }

  std::optional<DeviceInput> PollInput() override {
    EndIfDisplayLost();
    SDL_Event event;
    while (input_.empty() && SDL_PollEvent(&event) == 1) Translate(event);
    if (input_.empty()) return std::nullopt;
    const DeviceInput next = input_.front();
    input_.erase(input_.begin());
    return next;
  }

  void ToggleFullScreen() override {
    EndIfDisplayLost();
    if (coveringDisplay_) {
      SDL_SetWindowSize(window_.get(), windowed_.w, windowed_.h);
      SDL_SetWindowPosition(window_.get(), windowed_.x, windowed_.y);
      coveringDisplay_ = false;
      return;
    }
    if (WindowManagerRunning()) {
      const bool full = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN) != 0;
      SDL_SetWindowFullscreen(window_.get(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
      return;
    }
    // Without a window manager nobody answers SDL's request for full screen, yet
    // SDL takes the window for the size it asked for, and draws the picture for a
    // window of that size in the one that stayed as it was. The window itself is
    // made to cover the display instead, and put back.
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_.get())), &bounds) != 0) {
      return;
    }
    SDL_GetWindowPosition(window_.get(), &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_.get(), &windowed_.w, &windowed_.h);
    SDL_SetWindowPosition(window_.get(), bounds.x, bounds.y);
    SDL_SetWindowSize(window_.get(), bounds.w, bounds.h);
    coveringDisplay_ = true;
  }

  void Announce(std::string_view message) override {
    EndIfDisplayLost();
    const std::string title = message.empty() ? title_ : title_ + " - " + std::string(message);
    SDL_SetWindowTitle(window_.get(), title.c_str());
  }

  // The window owns the desktop's clipboard from now on, and hands the text to
  // whoever pastes it while the program runs (SDL answers as its events are taken).
  std::optional<std::string> PutOnClipboard(std::string_view text) override {
    EndIfDisplayLost();
    if (SDL_SetClipboardText(std::string(text).c_str()) != 0) return std::string(SDL_GetError());
    return std::nullopt;
  }

 private:
  // A lost display ends the run as a failure, in one line.
  static void EndIfDisplayLost() {
    if (const auto lost = LostDisplay()) Refuse("lost the display: " + *lost);
  }

  // SDL's event as the device's input: none, one, or (typed text) several.
  void Translate(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        input_.push_back(DeviceInput::Closed());
        break;
      case SDL_KEYDOWN:
        if (const auto press = PcKeyFromSdl(event.key.keysym.scancode, event.key.keysym.mod)) {
          input_.push_back(DeviceInput::Key(*press, event.key.repeat != 0));
        }
        break;
      case SDL_TEXTINPUT:
        for (const std::uint8_t character : TextInputCharacters(event.text.text)) {
          input_.push_back(DeviceInput::Character(character));
        }
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          input_.push_back(DeviceInput::Redraw());
        }
        break;
      default:
        break;
    }
  }

  // Shows the texture scaled into the window, with the line cursor when it is on.
  void Show(int pictureWidth, int pictureHeight, const std::optional<CursorBox>& cursor) {
    SDL_Renderer* renderer = renderer_.get();
    int outputWidth = 0;
    int outputHeight = 0;
    SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight);
    const SDL_Rect box = PictureBox(outputWidth, outputHeight);
    const ScalingSteps steps = PlanScaling(pictureWidth, pictureHeight, box);
    SDL_Texture* picture = texture_.get();
    SDL_SetTextureScaleMode(picture, SDL_ScaleModeNearest);
    if (steps.linearStep &&
        (steps.wholeWidth != pictureWidth || steps.wholeHeight != pictureHeight)) {
      picture = WholeMultiple(steps.wholeWidth, steps.wholeHeight);
    }
    if (steps.linearStep) SDL_SetTextureScaleMode(picture, SDL_ScaleModeLinear);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, picture, nullptr, &box);
    if (cursor) DrawCursor(*cursor, box, pictureWidth, pictureHeight);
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

  // The cursor's box, scaled as the picture is.
  void DrawCursor(const CursorBox& cursor, const SDL_Rect& box, int pictureWidth,
                  int pictureHeight) {
    const auto outputX = [&](int x) { return box.x + x * box.w / pictureWidth; };
    const auto outputY = [&](int y) { return box.y + y * box.h / pictureHeight; };
    const SDL_Rect underline{outputX(cursor.left), outputY(cursor.top),
                             outputX(cursor.left + cursor.width) - outputX(cursor.left),
                             outputY(cursor.top + cursor.height) - outputY(cursor.top)};
    SDL_SetRenderDrawColor(renderer_.get(), cursor.red, cursor.green, cursor.blue,
                           SDL_ALPHA_OPAQUE);
    SDL_RenderFillRect(renderer_.get(), &underline);
  }

  SdlVideo video_;
  SdlPointer<SDL_Window> window_;
  SdlPointer<SDL_Renderer> renderer_;
  SdlPointer<SDL_Texture> texture_;
  SdlPointer<SDL_Texture> scaled_;  // the picture at whole multiples, when it is scaled on
  std::string title_;
  std::vector<DeviceInput> input_;  // translated, not yet polled
  bool coveringDisplay_ = false;    // full screen made by hand, without a window manager
  SDL_Rect windowed_{};             // where the window was before it covered the display
};

}  // namespace

std::unique_ptr<Device> MakeWindowDevice(const std::string& programName) {
  return std::make_unique<WindowDevice>(programName);
}

}  // namespace vexa
