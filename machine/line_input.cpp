// ReadLine: one line typed at the keyboard, echoed at the cursor, with the usual
// single-line editing. The line never scrolls the screen while it is read: it is
// limited to the cells left before the bottom-right corner.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>

#include "machine/emulated_time.h"
#include "machine/host_link.h"
#include "machine/keyboard.h"
#include "machine/lettering.h"
#include "machine/machine.h"
#include "machine/printer.h"
#include "machine/services.h"
#include "machine/stop.h"

namespace vexa {
namespace {

constexpr std::size_t kLongestLine = 255;

enum class Edit { kNone, kEnter, kBackspace, kDelete, kLeft, kRight, kHome, kEnd, kClear };

// What a key-down entry does to the line. Keypad keys (not extended) edit only
// while Num Lock is off; with it on they type digits, which arrive as characters.
Edit EditOf(const KeyPress& press) {
  if (press.scanCode == scan::kEnter) return Edit::kEnter;
  if (press.scanCode == scan::kBackspace) return Edit::kBackspace;
  if (press.scanCode == scan::kEscape) return Edit::kClear;
  if (!press.extended && press.numLock) return Edit::kNone;
  switch (press.scanCode) {
    case scan::kDelete:
      return Edit::kDelete;
    case scan::kLeft:
      return Edit::kLeft;
    case scan::kRight:
      return Edit::kRight;
    case scan::kHome:
      return Edit::kHome;
    case scan::kEnd:
      return Edit::kEnd;
    default:
      return Edit::kNone;
  }
}

class LineEditor {
 public:
  LineEditor() : start_(CurrentCursor()) {
    const int rows = TheMachine().mode == ScreenMode::kGraphics ? kGraphicsTextRows : kTextRows;
    const int cellsLeft = (rows - start_.row) * kTextColumns + (kTextColumns - start_.column + 1);
    // The last cell stays free, so the cursor after the line's end is always on the screen.
    limit_ = std::min<std::size_t>(kLongestLine, static_cast<std::size_t>(cellsLeft - 1));
  }

  // Applies one queue entry; true when it ended the line.
  bool Apply(const QueuedKey& entry) {
    if (entry.isCharacter) {
      if (entry.character != 0 && line_.size() < limit_) {
        line_.insert(caret_, 1, static_cast<char>(entry.character));
        Changed(caret_);
        ++caret_;
      }
      return false;
    }
    switch (EditOf(entry.press)) {
      case Edit::kEnter:
        return true;
      case Edit::kBackspace:
        if (caret_ > 0) {
          --caret_;
          line_.erase(caret_, 1);
          Changed(caret_);
        }
        break;
      case Edit::kDelete:
        if (caret_ < line_.size()) {
          line_.erase(caret_, 1);
          Changed(caret_);
        }
        break;
      case Edit::kClear:
        line_.clear();
        caret_ = 0;
        Changed(0);
        break;
      case Edit::kLeft:
        caret_ = caret_ > 0 ? caret_ - 1 : 0;
        break;
      case Edit::kRight:
        caret_ = std::min(caret_ + 1, line_.size());
        break;
      case Edit::kHome:
        caret_ = 0;
        break;
      case Edit::kEnd:
        caret_ = line_.size();
        break;
      case Edit::kNone:
        break;
    }
    return false;
  }

  // Redraws what changed since the last call, blanking cells the line no longer
  // covers, and puts the cursor at the caret.
  void Show() {
    if (changedFrom_) {
      std::string cells = line_.substr(*changedFrom_);
      if (drawnLength_ > line_.size()) cells.append(drawnLength_ - line_.size(), ' ');
      MoveTo(*changedFrom_);
      PrintText(cells, false);
      drawnLength_ = line_.size();
    }
    changedFrom_.reset();
    MoveTo(caret_);
  }

  // The cursor goes to column 1 of the row after the line's end.
  std::string Finish() {
    MoveTo(line_.size());
    PrintText("", true);
    return line_;
  }

 private:
  void Changed(std::size_t from) { changedFrom_ = std::min(changedFrom_.value_or(from), from); }

  void MoveTo(std::size_t index) {
    const int cell = start_.column - 1 + static_cast<int>(index);
    LocateCursor(start_.row + cell / kTextColumns, cell % kTextColumns + 1);
  }

  TextCursor start_;
  std::size_t limit_ = 0;
  std::string line_;
  std::size_t caret_ = 0;
  std::size_t drawnLength_ = 0;
  std::optional<std::size_t> changedFrom_;  // the first index changed since the last redraw
};

// Shows the presentation's line cursor for as long as the read lasts, however it ends.
class ReadingLine {
 public:
  ReadingLine() { TheMachine().readingLine = true; }
  ~ReadingLine() { TheMachine().readingLine = false; }
  ReadingLine(const ReadingLine&) = delete;
  ReadingLine& operator=(const ReadingLine&) = delete;
};

}  // namespace

std::string ReadLine() {
  EndPrintJob();
  ReadingLine reading;
  SettleLettering();
  TheHost().BeginWait(WaitKind::kReadLine, 0);
  LineEditor editor;
  for (;;) {
    while (const auto entry = TakeQueuedKey()) {
      if (editor.Apply(*entry)) {
        editor.Show();
        TheHost().EndWait(WaitKind::kReadLine);
        return editor.Finish();
      }
    }
    editor.Show();
    CheckStop();
    TheHost().WaitUntil(kNoDeadline);
  }
}

}  // namespace vexa
