#include "host/transcript_lines.h"

#include <algorithm>

#include "host/text_screen.h"
#include "machine/cp437.h"

namespace vexa {

void TranscriptLines::Take(const LoggedText& entry) {
  switch (entry.event) {
    case TextEvent::kLettered: {
      if (!entry.graphics) return;
      const int length = static_cast<int>(entry.text.size());
      // The next piece of the row being lettered, at or after where its last cell
      // ended: the gap between them as the blanks that would fill it.
      if (rowOpen_ && entry.y == rowY_ && entry.pitch == rowPitch_ && rowPitch_ > 0 &&
          entry.x >= rowEnd_) {
        const int fromLast = entry.x - (rowEnd_ - rowPitch_);
        const int blanks = (fromLast + rowPitch_ / 2) / rowPitch_ - 1;
        if (blanks > 0) row_.append(static_cast<std::size_t>(blanks), ' ');
        row_ += entry.text;
        rowEnd_ = entry.x + rowPitch_ * length;
        return;
      }
      EndRow();
      rowOpen_ = true;
      rowY_ = entry.y;
      rowPitch_ = entry.pitch;
      rowEnd_ = entry.x + entry.pitch * length;
      row_ = entry.text;
      return;
    }
    case TextEvent::kPrinted:
      // Text printed on the text screen is in that screen, written as it goes.
      if (!entry.graphics) return;
      EndRow();
      Add(entry.text);
      return;
    case TextEvent::kTyped:
      if (!entry.graphics) return;
      EndRow();
      Typed(entry);
      return;
    case TextEvent::kTextScreen:
      EndRow();
      AddTextScreen(entry.text);
      return;
    case TextEvent::kCleared:
      EndRow();
      typing_ = false;
      typed_.clear();
      return;
    case TextEvent::kMarked:
      // A mark says nothing new: its row was written as it was lettered.
      return;
  }
}

void TranscriptLines::RowsShown() {
  EndRow();
}

void TranscriptLines::LineRead() {
  EndRow();
  if (typing_) Add(typed_);
  typing_ = false;
  typed_.clear();
}

void TranscriptLines::RunEnds(const Machine& machine) {
  LineRead();
  if (machine.mode == ScreenMode::kText) lines_ += ClosingTextScreen(machine.text);
}

void TranscriptLines::EndRow() {
  if (!rowOpen_) return;
  rowOpen_ = false;
  Add(row_);
  row_.clear();
}

// One line, in UTF-8 without its trailing blanks; nothing for a line of blanks.
void TranscriptLines::Add(std::string_view cp437) {
  const std::size_t start = lines_.size();
  for (const char c : cp437) AppendUtf8(lines_, UnicodeFromCp437(static_cast<std::uint8_t>(c)));
  std::size_t end = lines_.size();
  while (end > start && lines_[end - 1] == ' ') --end;
  lines_.resize(end);
  if (end > start) lines_ += '\n';
}

void TranscriptLines::AddTextScreen(std::string_view cells) {
  for (std::size_t at = 0; at < cells.size(); at += kTextColumns) {
    Add(cells.substr(at, kTextColumns));
  }
}

// The echo of a line being read: each piece at its text cell, the first one
// where the line begins (its editing redraws from the changed character on).
void TranscriptLines::Typed(const LoggedText& entry) {
  const int width = entry.pitch > 0 ? entry.pitch : kCellWidth;
  const int column = entry.x / width;
  const int row = entry.y / kCellHeight;
  if (!typing_) {
    typing_ = true;
    typedColumn_ = column;
    typedRow_ = row;
    typed_.clear();
  }
  const int index = (row - typedRow_) * kTextColumns + column - typedColumn_;
  if (index < 0) {
    typed_.insert(0, static_cast<std::size_t>(-index), ' ');
    typedColumn_ = column;
    typedRow_ = row;
  }
  const auto at = static_cast<std::size_t>(std::max(index, 0));
  if (typed_.size() < at + entry.text.size()) typed_.resize(at + entry.text.size(), ' ');
  typed_.replace(at, entry.text.size(), entry.text);
}

}  // namespace vexa
