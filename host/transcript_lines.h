// The lines a transcript holds (VEXA_TRANSCRIPT, host/transcript.h), made from
// the machine's text log (machine/text_layer.h) in the order they were drawn:
//   - each row of lettering on the graphics screen, once as it is lettered: the
//     pieces a row is lettered in, one after the other, make one line (gaps as
//     blanks); lettering the same place again is a new line, so every match the
//     finder lists on its bottom row is one, and so is a line lettered again as
//     a fade redraws it;
//   - text printed at the cursor on the graphics screen, and a line typed there
//     once it is read (as typed, after its editing);
//   - each text screen once, whole, as it stood when it went (a mode change, a
//     cleared screen) or as the run left it: its rows that say something;
// each line without its trailing blanks, in Unicode (code page 437 as the
// snapshots give it). Lines that say nothing are left out. The screen's words
// for a screen reader (host/screen_words.h) are made from the same lines.
#pragma once

#include <string>
#include <string_view>

#include "machine/machine.h"
#include "machine/text_layer.h"

namespace vexa {

// The rules: the log's entries in, the lines out.
class TranscriptLines {
 public:
  // The next entry of the log.
  void Take(const LoggedText& entry);
  // The screen is shown as it stands (a wait begins): a row lettered in pieces is whole.
  void RowsShown();
  // A line read ended: the line typed on the graphics screen, if anything was.
  void LineRead();
  // The run ends, with `machine` as the program left it: what is pending, and the
  // text screen when it shows.
  void RunEnds(const Machine& machine);

  // The lines made so far, each ended by a line feed; the caller takes them away.
  std::string& Lines() { return lines_; }

 private:
  void EndRow();
  void Add(std::string_view cp437);
  void AddTextScreen(std::string_view cells);
  void Typed(const LoggedText& entry);

  std::string lines_;
  // The row being lettered: its top, its pitch, where its next cell would go.
  bool rowOpen_ = false;
  int rowY_ = 0;
  int rowPitch_ = 0;
  int rowEnd_ = 0;
  std::string row_;
  // The line being typed on the graphics screen, from the text cell where it began.
  bool typing_ = false;
  int typedColumn_ = 0;
  int typedRow_ = 0;
  std::string typed_;
};

}  // namespace vexa
