// Animated GIF recordings of the machine's screen, shared by the hosts: the
// window's recording key, and VEXA_RECORD in the window and headless.
//
// The host shows the recorder the screen whenever it may have changed, with the
// machine clock; a frame is written only when the screen differs from the last
// one, and each frame's delay is the emulated time until the next, so a headless
// recording plays at the speed the window shows. Each frame carries the 16 colour
// registers as its own colour table. A state that lasts less than two
// hundredths of a second (the shortest delay players honour) is folded into the
// state after it. The text screen (720 x 400) and the graphics screen (640 x 480)
// may both appear; the picture is then as large as both, each frame centred.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "machine/machine.h"

namespace vexa {

class GifRecorder {
 public:
  // Creates `file` and takes the screen as it stands at `units` (machine clock)
  // as the start of the first frame. Refuses (services.h) when it cannot.
  GifRecorder(const std::filesystem::path& file, const Machine& machine, std::int64_t units);
  // Completes the file as Finish would when Finish was not called, never refusing.
  ~GifRecorder();
  GifRecorder(const GifRecorder&) = delete;
  GifRecorder& operator=(const GifRecorder&) = delete;

  // The screen as it stands at `units`. A host that shows the recorder the screen
  // very often (as each piece of drawing time passes) may say it is `inPassing`:
  // then it is looked at no more than once a hundredth of a second. Every other
  // sample is looked at, so that the screen a wait begins with is never missed.
  void Sample(const Machine& machine, std::int64_t units, bool inPassing = false);

  // Ends the recording at `units`: the last frame lasts until then. Refuses when
  // the file cannot be written. Nothing more is recorded after it.
  void Finish(std::int64_t units);

  // Frames written so far, and the sum of their delays in hundredths of a second.
  int FrameCount() const;
  std::int64_t TotalDelay() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vexa
