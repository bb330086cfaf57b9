#include "host/window/window_capture.h"

#include <cstdio>
#include <exception>
#include <regex>
#include <system_error>

#include "host/png_writer.h"
#include "host/window/sdl.h"

namespace vexa {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int kF5 = 63;  // PC scan code
constexpr auto kAnnouncementTime = std::chrono::seconds(2);
// The user event that ends an announcement (its code tells it from others).
constexpr Sint32 kAnnouncementOver = 0x5643;

Uint32 PostAnnouncementOver(Uint32, void*) {
  SDL_Event event{};
  event.type = SDL_USEREVENT;
  event.user.code = kAnnouncementOver;
  SDL_PushEvent(&event);
  return 0;  // once
}

}  // namespace

WindowCapture::WindowCapture(const std::string& programName, WindowSettings settings,
                             SDL_Window* window, std::function<std::int64_t()> now)
    : programName_(programName),
      settings_(std::move(settings)),
      window_(window),
      now_(std::move(now)) {
  if (settings_.recordFile) {
    runRecording_ = std::make_unique<GifRecorder>(*settings_.recordFile, TheMachine(), now_());
  }
}

bool WindowCapture::TakeKey(const KeyPress& press, bool repeat) {
  if (press.scanCode != kF5 || press.extended || !press.ctrl) return false;
  if (repeat) return true;
  if (press.alt || press.shift) {
    ToggleRecording();
  } else {
    SaveScreenshot();
  }
  return true;
}

void WindowCapture::FrameShown() {
  if (runRecording_) runRecording_->Sample(TheMachine(), now_());
  if (keyRecording_) {
    try {
      keyRecording_->Sample(TheMachine(), now_());
    } catch (const std::exception& error) {
      keyRecording_.reset();
      Announce(std::string("recording stopped: ") + error.what());
    }
  }
}

void WindowCapture::HandleEvent(const SDL_Event& event) {
  if (event.type != SDL_USEREVENT || event.user.code != kAnnouncementOver || !announcing_) return;
  const auto now = SteadyClock::now();
  if (now < announcementEnds_) {
    // Early (the timer counts whole milliseconds), or a later announcement's.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(announcementEnds_ - now);
    SDL_AddTimer(static_cast<Uint32>(left.count()) + 1, &PostAnnouncementOver, nullptr);
    return;
  }
  announcing_ = false;
  SDL_SetWindowTitle(window_, programName_.c_str());
}

void WindowCapture::Finish() {
  if (keyRecording_) {
    try {
      keyRecording_->Finish(now_());
      std::fprintf(stderr, "%s: recorded %s\n", programName_.c_str(),
                   keyRecordingFile_.string().c_str());
    } catch (const std::exception& error) {
      std::fprintf(stderr, "%s: %s\n", programName_.c_str(), error.what());
    }
    keyRecording_.reset();
  }
  if (runRecording_) {
    const std::unique_ptr<GifRecorder> recording = std::move(runRecording_);
    recording->Finish(now_());
  }
}

void WindowCapture::SaveScreenshot() {
  try {
    const std::filesystem::path file = NextFile(".png");
    RgbImage picture;
    RenderScreen(TheMachine(), picture);
    WritePng(file, picture);
    Announce("saved " + file.string());
  } catch (const std::exception& error) {
    Announce(std::string("no screenshot: ") + error.what());
  }
}

// A recording that fails leaves no file and is over: the key starts the next one,
// and a start that fails is said at once, so the key means what the title said.
void WindowCapture::ToggleRecording() {
  const bool stopping = keyRecording_ != nullptr;
  try {
    if (stopping) {
      const std::unique_ptr<GifRecorder> recording = std::move(keyRecording_);
      recording->Finish(now_());
      Announce("recorded " + keyRecordingFile_.string());
    } else {
      keyRecordingFile_ = NextFile(".gif");
      keyRecording_ = std::make_unique<GifRecorder>(keyRecordingFile_, TheMachine(), now_());
      Announce("recording " + keyRecordingFile_.string() + " (Ctrl+Shift+F5 stops)");
    }
  } catch (const std::exception& error) {
    Announce(std::string(stopping ? "recording failed: " : "no recording: ") + error.what());
  }
}

// The capture folder, made where it is missing, and the next free name in it:
// one more than the highest <program>-NNNN.png or .gif there.
std::filesystem::path WindowCapture::NextFile(const char* extension) {
  const std::filesystem::path& folder = settings_.captureFolder;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    throw std::runtime_error("cannot create " + folder.string() + ": " + error.message());
  }
  // (A recording under way is written as <name>.gif.<process>-<n>.part: its number is taken.)
  const std::regex numbered(programName_ + "-([0-9]{4,})\\.(png|gif)(\\..*\\.part)?");
  long highest = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::smatch match;
    const std::string name = entry.path().filename().string();
    if (std::regex_match(name, match, numbered)) highest = std::max(highest, std::stol(match[1]));
  }
  char name[64];
  std::snprintf(name, sizeof name, "-%04ld%s", highest + 1, extension);
  return folder / (programName_ + name);
}

void WindowCapture::Announce(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", programName_.c_str(), message.c_str());
  const std::string title = programName_ + " - " + message;
  SDL_SetWindowTitle(window_, title.c_str());
  announcing_ = true;
  announcementEnds_ = SteadyClock::now() + kAnnouncementTime;
  SDL_AddTimer(static_cast<Uint32>(std::chrono::milliseconds(kAnnouncementTime).count()),
               &PostAnnouncementOver, nullptr);
}

}  // namespace vexa
