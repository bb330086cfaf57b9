// Standard output and error held while the terminal shows the screen. Where
// either is the terminal the screen is shown on (the controlling terminal), what the run writes
// there (a screenshot's announcement, the printer's note that jobs go to a file, what a printer's
// program says) would land in the middle of the picture, in raw mode, and be lost with the
// alternate screen. While held it goes to a file in memory instead, and is written to the terminal
// once the terminal is given back (at the end, and at each suspend), in order: standard output's,
// then standard error's. A stream that is not the terminal (a file, a pipe) is left as it is.
#pragma once

#include <array>

namespace vexa {

class HeldOutput {
 public:
  HeldOutput() = default;
  ~HeldOutput() { Release(); }
  HeldOutput(const HeldOutput&) = delete;
  HeldOutput& operator=(const HeldOutput&) = delete;

  // From now on, the streams that are the controlling terminal go to memory.
  // Does nothing while held already; a stream that cannot be held is left as it is.
  void Hold();

  // Puts the streams back and writes what they were given meanwhile. Safe to
  // call at any time, also when nothing is held.
  void Release() noexcept;

  bool Held() const { return held_; }

 private:
  struct Stream {
    int saved = -1;   // the stream as it was, while it is held
    int memory = -1;  // the file in memory it writes to meanwhile
  };
  bool held_ = false;
  std::array<Stream, 2> streams_{};  // standard output, standard error
};

}  // namespace vexa
