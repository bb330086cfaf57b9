/*
 * Turns what the machine shows into files: numbered snapshots at each wait and at the run's end,
 * PNG screenshots, and GIF recordings of the whole run or between two key presses. TakeKey starts
 * and stops the work, FrameShown feeds whichever recorders exist, and RunEnds completes them.
 * Errors split by who asked: those of a key's screenshot or recording are caught and reported,
 * while those of the whole-run recording pass to the caller.
 */
#include "host/capture.h"

#include <cstdio>
#include <exception>
#include <regex>
#include <system_error>

#include "host/png_writer.h"
#include "host/snapshot.h"

namespace vexa {
namespace {

constexpr int kF5 = 63;  // PC scan code

}  // namespace

// programName_ is copied before settings_ takes the rest by move, which relies on programName_
// being declared first in the class.
Capture::Capture(CaptureSettings settings, RecordHooks hooks)
    : programName_(settings.programName),
      settings_(std::move(settings)),
      now_(std::move(hooks.now)),
      announce_(std::move(hooks.announce)) {
  if (settings_.recordFile) {
    runRecording_ = std::make_unique<GifRecorder>(*settings_.recordFile, TheMachine(), now_());
  }
}

void Capture::WaitBegins(WaitKind kind, int seconds) {
  if (settings_.snapshotFolder) {
    WriteSnapshot(*settings_.snapshotFolder, ++snapshotCount_, SnapshotEvent(kind),
                  kind == WaitKind::kPause ? std::optional<int>(seconds) : std::nullopt,
                  std::nullopt);
  }
}

void Capture::RunEnds(EndKind kind, int status) {
  FinishRecordings();
  if (settings_.snapshotFolder) {
    WriteSnapshot(*settings_.snapshotFolder, ++snapshotCount_, SnapshotEvent(kind), std::nullopt,
                  status);
  }
}

bool Capture::TakeKey(const KeyPress& press, bool repeat) {
  if (!settings_.captureFolder) return false;
  if (press.scanCode != kF5 || press.extended || !press.ctrl) return false;
  // Without this, holding Ctrl+Shift+F5 would start and stop a recording with each repeat.
  if (repeat) return true;
  if (press.alt || press.shift) {
    ToggleRecording();
  } else {
    SaveScreenshot();
  }
  return true;
}

void Capture::FrameShown() {
  if (runRecording_) runRecording_->Sample(TheMachine(), now_());
  if (keyRecording_) {
    try {
      keyRecording_->Sample(TheMachine(), now_());
    } catch (const std::exception& error) {
      // The recorder has already removed its file when Sample throws, so dropping it here writes
      // nothing more.
      keyRecording_.reset();
      Announce(std::string("recording stopped: ") + error.what());
    }
  }
}

void Capture::FinishRecordings() {
  // Goes first and keeps its errors to itself, so a failed key recording cannot stop the whole-run
  // one from being completed.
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
    // Moved out before Finish, which may throw: the member is then already empty, and a second
    // call finds nothing to do.
    const std::unique_ptr<GifRecorder> recording = std::move(runRecording_);
    recording->Finish(now_());
  }
}

void Capture::SaveScreenshot() {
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
void Capture::ToggleRecording() {
  // Noted now because the member is already empty when Finish throws, and the catch below must
  // still tell a failed stop from a failed start.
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
std::filesystem::path Capture::NextFile(const char* extension) {
  const std::filesystem::path& folder = *settings_.captureFolder;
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
  // PNG and GIF share one count: with -0007.png and -0009.gif present the next is -0010, and an
  // empty folder gives -0001. Past 9999 the number grows a digit, which the pattern still matches.
  std::snprintf(name, sizeof name, "-%04ld%s", highest + 1, extension);
  return folder / (programName_ + name);
}

void Capture::Announce(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", programName_.c_str(), message.c_str());
  announce_(message);
}

}  // namespace vexa
