#include "host/screen_words.h"

#include <algorithm>
#include <utility>

#include "machine/cp437.h"

namespace vexa {
namespace {

// A row of the text screen in UTF-8, without its trailing blanks.
std::string TextRow(const TextScreen& screen, int row) {
  std::string line;
  for (int column = 0; column < kTextColumns; ++column) {
    AppendUtf8(line, UnicodeFromCp437(screen.cells[CellIndex(row, column)].character));
  }
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

std::string Utf8Trimmed(std::string_view cp437) {
  std::string line;
  for (const char c : cp437) AppendUtf8(line, UnicodeFromCp437(static_cast<std::uint8_t>(c)));
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

}  // namespace

std::string CountInWords(std::uint64_t count) {
  std::string digits = std::to_string(count);
  for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<std::size_t>(at), 1, ',');
  }
  return digits;
}

void ScreenWords::Take(const LoggedText& entry) {
  switch (entry.event) {
    case TextEvent::kTextScreen:
      // A text screen is said as it appears, not as it goes.
      return;
    case TextEvent::kMarked: {
      lines_.RowsShown();
      TakeLines();
      std::string text = Utf8Trimmed(entry.text);
      if (mark_ && mark_->text == text && mark_->attribute != entry.attribute) {
        mark_.reset();  // the box drawn again in the colour around it
        return;
      }
      mark_ = Mark{text, entry.attribute};
      Say(std::move(text));
      return;
    }
    case TextEvent::kCleared:
      textRowsSaid_.fill(false);
      mark_.reset();
      break;
    default:
      break;
  }
  lines_.Take(entry);
  TakeLines();
}

void ScreenWords::Missed(std::uint64_t entries) {
  lines_.RowsShown();
  TakeLines();
  burst_ = std::max(burst_, kSaidAtOnce);
  held_ += entries;
}

void ScreenWords::LineRead() {
  lines_.LineRead();
  TakeLines();
}

void ScreenWords::WaitBegins(const Machine& machine) {
  lines_.RowsShown();
  TakeLines();
  if (machine.mode == ScreenMode::kText) SayTextScreen(machine);
  EndBurst();
}

std::vector<std::string> ScreenWords::TakeWords() {
  return std::exchange(words_, {});
}

void ScreenWords::TakeLines() {
  std::string& lines = lines_.Lines();
  for (std::size_t at = 0; at < lines.size();) {
    const std::size_t end = lines.find('\n', at);
    std::string line = lines.substr(at, end - at);
    // Lettered again as it was said (a fade draws its lines at every step): no news.
    if (std::find(saidInBurst_.begin(), saidInBurst_.end(), line) == saidInBurst_.end()) {
      Say(std::move(line));
    }
    at = end + 1;
  }
  lines.clear();
}

void ScreenWords::Say(std::string line) {
  if (line.empty()) return;
  if (burst_ < kSaidAtOnce) {
    saidInBurst_.push_back(line);
    words_.push_back(std::move(line));
  } else {
    ++held_;
    last_ = std::move(line);
  }
  ++burst_;
}

void ScreenWords::SayTextScreen(const Machine& machine) {
  for (int row = 0; row < kTextRows; ++row) {
    std::string line = TextRow(machine.text, row);
    const bool says = !line.empty();
    if (says && !textRowsSaid_[static_cast<std::size_t>(row)]) Say(std::move(line));
    textRowsSaid_[static_cast<std::size_t>(row)] = says;
  }
}

void ScreenWords::EndBurst() {
  if (held_ > 0) {
    // The last line held is said as it is; a count of entries the log let go of
    // may hold no line at all.
    const std::uint64_t more = last_.empty() ? held_ : held_ - 1;
    if (more > 0) {
      words_.push_back("and " + CountInWords(more) + (more == 1 ? " more line" : " more lines"));
    }
    if (!last_.empty()) words_.push_back(std::move(last_));
  }
  burst_ = 0;
  held_ = 0;
  last_.clear();
  saidInBurst_.clear();
}

}  // namespace vexa
