// Animated GIF recordings of the machine's screen, shared by the hosts: the
// window's recording key, and VEXA_RECORD in the window and headless.
//
// The host shows the recorder the screen whenever it may have changed, with the
// machine clock; a frame is written only when the screen differs from the last
// one, and each frame's delay is the emulated time until the next, so a headless
// recording plays at the speed the window shows. Each frame carries the 16 colour
// registers as its own colour table. A state that lasts less than two
// hundredths of a second (the shortest delay players honour) is folded into the
// state after it. A screen a wait showed (Hold) is shown for a second at least,
// the rest of the recording coming that much later, so that a run whose keys come
// at once (a key script) still shows its prompts, what was typed, each mark the
// toolbox moved and its closing screen, at either speed.
//
// The text screen (720 x 400) and the graphics screen (640 x 480) may both
// appear: the picture is then as large as both (720 x 480) from its first frame
// to its last, each screen centred on black, and every frame covers all of it
// that changed, black strips included, so nothing of the other screen is left.
// A recording of one screen is that screen's size.
//
// The file is written under a name of its own beside the one asked for and takes
// that name only once it is complete; a recording that fails is removed, so a
// file of the name asked for is always a whole recording.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "machine/machine.h"

namespace vexa {

class GifRecorder {
 public:
  // Starts a recording for `file` and takes the screen as it stands at `units`
  // (machine clock) as the start of the first frame. Refuses (services.h) when it
  // cannot be written, leaving nothing behind.
  GifRecorder(const std::filesystem::path& file, const Machine& machine, std::int64_t units);
  // Completes the file as Finish would when Finish was not called, never refusing
  // (a recording that cannot be completed is removed).
  ~GifRecorder();
  GifRecorder(const GifRecorder&) = delete;
  GifRecorder& operator=(const GifRecorder&) = delete;

  // The screen as it stands at `units`. A host that shows the recorder the screen
  // very often (as each piece of drawing time passes) may say it is `inPassing`:
  // then it is looked at no more than once a hundredth of a second. Every other
  // sample is looked at, so that the screen a wait begins with is never missed.
  void Sample(const Machine& machine, std::int64_t units, bool inPassing = false);

  // As Sample, for the screen a wait begins or ends with (and the one a run ends
  // on): it is shown for a second at least, and the rest of the recording comes
  // that much later.
  void Hold(const Machine& machine, std::int64_t units);

  // Ends the recording at `units`: the last frame lasts until then. Refuses when
  // the file cannot be written, removing it. Nothing more is recorded after it.
  // A refusal from Sample or Hold has already ended the recording the same way.
  void Finish(std::int64_t units);

  // Frames written so far, and the sum of their delays in hundredths of a second.
  int FrameCount() const;
  std::int64_t TotalDelay() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vexa
