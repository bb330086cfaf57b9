// VEXA_TRANSCRIPT: every line of text the screen shows, as it appears, written to
// a file (or standard output) as plain UTF-8 lines and nothing else, for a script
// that wants what a run said without reading pixels or the printout.
//
// What the lines are, and their rules, is host/transcript_lines.h. The log is followed only while a
// transcript is written, and drained whenever it fills, so nothing is missed however much is
// lettered between two waits.
#pragma once

#include <memory>
#include <string>

#include "host/transcript_lines.h"
#include "machine/host_link.h"

namespace vexa {

// Where VEXA_TRANSCRIPT writes: "-" is standard output, anything else a file,
// made or emptied. Refuses (services.h) a file that cannot be written, naming it.
class TranscriptOutput {
 public:
  explicit TranscriptOutput(const std::string& setting);
  ~TranscriptOutput();
  TranscriptOutput(const TranscriptOutput&) = delete;
  TranscriptOutput& operator=(const TranscriptOutput&) = delete;

  // Writes all of `bytes`: the errno of a write that failed, else 0. A write that
  // waits (a pipe nobody reads yet) gives up when a stop is requested, returning 0.
  int Write(std::string_view bytes);
  // The refusal of a transcript that cannot be written, naming it.
  std::string Failure(int error) const;

 private:
  int descriptor_ = -1;
  bool owned_ = false;
  std::string name_;
};

// `host`, with the run's transcript written to `output` as the program goes:
// at every wait, host turn and pace, whenever the log fills, and as the run ends
// (after `host` has finished). A write that fails ends the run as a refusal,
// naming the transcript.
std::unique_ptr<Host> WithTranscript(std::unique_ptr<Host> host,
                                     std::unique_ptr<TranscriptOutput> output);

}  // namespace vexa
