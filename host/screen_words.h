// What changed on the screen, in words, for a person who cannot see it: what a
// device that reads the screen out (the page's live region, which a screen reader
// speaks) is given to say. Made from the machine's text log as the transcript's
// lines are (host/transcript_lines.h), with what a listener needs besides:
//   - a text screen when it appears: at each wait, and as the run ends, the rows
//     that say something now and said nothing at the wait before (all of them
//     the first time it shows);
//   - each new line the program letters on the graphics screen, prints at the
//     cursor there, or has typed there and read;
//   - the command a menu marks, each time the mark moves (a box drawn around one
//     row of letters; the same row boxed again in another colour is the mark
//     taken away);
//   - no flood: of the lines between two waits the first ten are said as they
//     come, then, as the next wait begins, how many more came ("and 1,234 more
//     lines") and the last of them, which is what the screen then shows; a line
//     lettered again as one of those ten said it (a fade redraws its lines at
//     every step) is neither said again nor counted.
// The rules only: the real-time host feeds them and hands their words to the device.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/transcript_lines.h"
#include "machine/machine.h"
#include "machine/text_layer.h"

namespace vexa {

class ScreenWords {
 public:
  // Lines said one by one between two waits; the rest are summed up.
  static constexpr int kSaidAtOnce = 10;

  // The next entry of the log.
  void Take(const LoggedText& entry);
  // The log let go of `entries` before they were read: counted among the lines
  // summed up.
  void Missed(std::uint64_t entries);
  // A line read ended (the line typed on the graphics screen is said).
  void LineRead();
  // A wait begins, with `machine` showing its screen; likewise as the run ends.
  void WaitBegins(const Machine& machine);

  // What to say, in order, since the last call (UTF-8, one entry each).
  std::vector<std::string> TakeWords();

 private:
  void TakeLines();
  void Say(std::string line);
  void SayTextScreen(const Machine& machine);
  void EndBurst();

  TranscriptLines lines_;
  std::vector<std::string> words_;
  int burst_ = 0;                               // lines since the last wait
  std::uint64_t held_ = 0;                      // of them, not said yet
  std::string last_;                            // the last one held
  std::vector<std::string> saidInBurst_;        // the lines said since the last wait
  std::array<bool, kTextRows> textRowsSaid_{};  // the text screen's rows said something
  struct Mark {
    std::string text;
    int attribute = 0;
  };
  std::optional<Mark> mark_;  // the row marked last
};

// `count` with a comma between each three digits: 1,234.
std::string CountInWords(std::uint64_t count);

}  // namespace vexa
