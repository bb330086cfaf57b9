// A real host's screenshots and recordings: Ctrl+F5 saves a PNG of the screen at
// its own size (720 x 400 text, 640 x 480 graphics), Ctrl+Shift+F5 starts and
// stops a GIF recording (so does Ctrl+Alt+F5, where the desktop does not take it
// as a switch to a text console before any window sees it); both go to the capture folder
// as <program>-NNNN.png or .gif, numbered on from the highest number there. Each is announced on
// standard error and through the host (the window's title, for two seconds). VEXA_RECORD records
// the whole run besides, and VEXA_SNAPSHOTS takes the same snapshots as a headless run. A
// screenshot or key recording that fails is announced the same way and the program goes on;
// VEXA_RECORD failing is a refusal.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/gif_recorder.h"
#include "host/host.h"
#include "host/realtime_host.h"

namespace vexa {

struct CaptureSettings {
  std::string programName;
  // Where the keys' screenshots and recordings go; none: there are no capture keys.
  std::optional<std::filesystem::path> captureFolder;
  std::optional<std::filesystem::path> recordFile;      // VEXA_RECORD: the whole run
  std::optional<std::filesystem::path> snapshotFolder;  // VEXA_SNAPSHOTS, made already
};

class Capture final : public RunRecords {
 public:
  Capture(CaptureSettings settings, RecordHooks hooks);

  void WaitBegins(WaitKind kind, int seconds) override;

  // Ctrl+F5, Ctrl+Shift+F5 and Ctrl+Alt+F5 are the capture's, not the program's,
  // where there is a capture folder: true when `press` was one of them (a repeat
  // does nothing more).
  bool TakeKey(const KeyPress& press, bool repeat) override;

  void FrameShown() override;
  void RunEnds(EndKind kind, int status) override;

 private:
  void FinishRecordings();
  void SaveScreenshot();
  void ToggleRecording();
  std::filesystem::path NextFile(const char* extension);
  void Announce(const std::string& message);

  std::string programName_;
  CaptureSettings settings_;
  std::function<std::int64_t()> now_;
  std::function<void(const std::string&)> announce_;
  int snapshotCount_ = 0;
  std::unique_ptr<GifRecorder> runRecording_;  // VEXA_RECORD
  std::unique_ptr<GifRecorder> keyRecording_;  // Ctrl+Shift+F5
  std::filesystem::path keyRecordingFile_;
};

}  // namespace vexa
