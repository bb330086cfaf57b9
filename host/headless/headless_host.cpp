// The headless host. Time is the machine clock alone: drawing has already charged
// it, and a wait with a deadline simply moves it there. Keys come from the script,
// one group at the start of each wait; snapshots are taken as each wait begins. A
// recording sees the screen wherever it may have changed: as time is charged, and
// as each wait begins and as a line read ends, where it holds the screen
// (scripted keys end a wait at once: the screen is still shown for a readable
// time), and as the run ends.
#include "host/headless/headless_host.h"

#include <memory>
#include <utility>

#include "host/gif_recorder.h"
#include "host/host.h"
#include "host/script_typist.h"
#include "host/snapshot.h"

namespace vexa {
namespace {

class HeadlessHost : public Host {
 public:
  explicit HeadlessHost(HeadlessSettings settings)
      : settings_(std::move(settings)), typist_(std::move(settings_.keys)) {
    if (settings_.recordFile) {
      recorder_ = std::make_unique<GifRecorder>(*settings_.recordFile, TheMachine(), ClockUnits());
    }
    // Group 0 is typed ahead: it is in the keyboard before the program's first operation.
    typist_.TypeNextGroup();
  }

  void BeginWait(WaitKind kind, int seconds) override {
    Hold();
    if (settings_.snapshotFolder) {
      WriteSnapshot(*settings_.snapshotFolder, ++snapshotCount_, SnapshotEvent(kind),
                    kind == WaitKind::kPause ? std::optional<int>(seconds) : std::nullopt,
                    std::nullopt);
    }
    typist_.TypeNextGroup();
  }

  // Only a line read changes the screen while it waits (the line typed).
  void EndWait(WaitKind kind) override {
    if (kind == WaitKind::kReadLine) Hold();
  }

  void Pace() override {
    if (recorder_) recorder_->Sample(TheMachine(), ClockUnits(), /*inPassing=*/true);
  }

  void WaitUntil(std::int64_t deadline) override {
    // The keys of a group that did not fit into the keyboard queue come as the
    // program makes room for them.
    if (typist_.TypeWhatFits()) return;
    // Every other scripted key arrives as a wait begins, so a wait without a
    // deadline that still blocks can never end.
    if (deadline == kNoDeadline) throw ScriptExhausted{};
    Record();
    AdvanceClockTo(deadline);
  }

  void Finish(EndKind kind, int status) override {
    if (recorder_) {
      Hold();
      recorder_->Finish(ClockUnits());
    }
    if (settings_.snapshotFolder) {
      WriteSnapshot(*settings_.snapshotFolder, ++snapshotCount_, SnapshotEvent(kind), std::nullopt,
                    status);
    }
  }

 private:
  void Record() {
    if (recorder_) recorder_->Sample(TheMachine(), ClockUnits());
  }
  void Hold() {
    if (recorder_) recorder_->Hold(TheMachine(), ClockUnits());
  }

  HeadlessSettings settings_;
  ScriptTypist typist_;
  int snapshotCount_ = 0;
  std::unique_ptr<GifRecorder> recorder_;
};

}  // namespace

std::unique_ptr<Host> MakeHeadlessHost(HeadlessSettings settings) {
  return std::make_unique<HeadlessHost>(std::move(settings));
}

}  // namespace vexa
