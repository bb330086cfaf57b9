// The window's screenshots and recordings: Ctrl+F5 saves a PNG of the screen at
// its own size (720 x 400 text, 640 x 480 graphics), Ctrl+Shift+F5 starts and
// stops a GIF recording (so does Ctrl+Alt+F5, where the desktop does not take it
// as a switch to a text console before any window sees it); both go to the capture folder
// as <program>-NNNN.png or .gif, numbered on from the highest number there. Each is announced in
// the window's title for two seconds and on standard error. VEXA_RECORD records the whole run
// besides. A screenshot or key recording that fails is announced the same way and the program goes
// on; VEXA_RECORD failing is a refusal.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/gif_recorder.h"
#include "host/host.h"
#include "host/window/sdl.h"
#include "host/window/window_host.h"

namespace vexa {

class WindowCapture {
 public:
  // `now` is the machine clock as the window sees it: during a wait the machine's
  // own clock stands still until the wait ends, while the window's time goes on.
  WindowCapture(const std::string& programName, WindowSettings settings, SDL_Window* window,
                std::function<std::int64_t()> now);

  // Ctrl+F5, Ctrl+Shift+F5 and Ctrl+Alt+F5 are the capture's, not the program's:
  // true when `press` was one of them (a repeat does nothing more).
  bool TakeKey(const KeyPress& press, bool repeat);

  // After every frame the window showed.
  void FrameShown();

  // Any event the window host has no use for: the end of an announcement.
  void HandleEvent(const SDL_Event& event);

  // As the run ends: every recording is completed.
  void Finish();

 private:
  void SaveScreenshot();
  void ToggleRecording();
  std::filesystem::path NextFile(const char* extension);
  void Announce(const std::string& message);

  std::string programName_;
  WindowSettings settings_;
  SDL_Window* window_;
  std::function<std::int64_t()> now_;
  std::unique_ptr<GifRecorder> runRecording_;  // VEXA_RECORD
  std::unique_ptr<GifRecorder> keyRecording_;  // Ctrl+Shift+F5
  std::filesystem::path keyRecordingFile_;
  std::chrono::steady_clock::time_point announcementEnds_;
  bool announcing_ = false;
};

}  // namespace vexa
