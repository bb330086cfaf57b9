// The search in a block (block_search.h), and FindLine's two ways: a text that
// the blocks can be searched for as it stands, and any other text, line by line.
#include "machine/block_search.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "machine/byte_scan.h"
#include "machine/input_file.h"

namespace vexa {

void PrepareBlockAhead(AheadBlock& block) {
  char* bytes = block.bytes;
  std::size_t size = block.rawSize;
  block.compactedFrom = kNowhere;
  block.endOfText = false;
  if (const char* special = FindNulOrEndOfText(bytes, bytes + size); special != bytes + size) {
    const auto from = static_cast<std::size_t>(special - bytes);
    size = from + reader::CleanBytes(bytes + from, size - from, block.endOfText);
    block.compactedFrom = from;
  }
  block.size = size;
  block.first = kNowhere;
  if (block.searchedFor && block.failure.empty() && size >= block.searchedFor->size()) {
    const std::string_view text = *block.searchedFor;
    if (const char* found = FindText(bytes, bytes + size - text.size(), text)) {
      block.first = static_cast<std::size_t>(found - bytes);
    }
  }
}

namespace reader {

// A text the blocks can be searched for as it stands: no byte in it changes
// where lines end or is dropped, so an occurrence in the bytes lies in one line.
bool SearchableInBlocks(std::string_view text) {
  if (text.empty() || text.size() > kLongestBlockText) return false;
  return std::none_of(text.begin(), text.end(), [](char c) {
    return c == 0 || c == kLineFeed || c == kCarriageReturn || c == kEndOfText;
  });
}

namespace {

// The first position p in data[from, filled) that holds a NUL or a Ctrl-Z, or at
// which `text` begins and runs no further than the data, as
// FindTextOrNulOrEndOfText gives it. Of a block read ahead (it comes clean) and
// searched already, only the positions in the bytes carried in front of it are
// searched, unless its first find lies before `from`.
Found SearchData(const InputFile& file, std::size_t from, std::string_view text) {
  const char* data = Data(file);
  const std::size_t filled = file.filled;
  const std::size_t size = text.size();
  // Searched: positions up to `last` for the text, before `end` for the others.
  std::size_t last = filled >= size ? filled - size : kNowhere;
  std::size_t end = filled;
  Found inBlock;
  if (const AheadBlock* block = file.held) {
    const std::size_t start = file.carried;  // the block's first byte
    if (block->searchedFor && start + block->size == filled && *block->searchedFor == text &&
        (block->first == kNowhere || start + block->first >= from)) {
      if (block->first != kNowhere) inBlock = {data + start + block->first, false};
      if (from >= start) return inBlock;
      // An occurrence that begins in front of the block runs into it.
      if (last != kNowhere) last = std::min(last, start - 1);
      end = std::min(end, start + size - 1);
    }
  }
  if (last != kNowhere && last >= from) {
    const Found found = FindTextOrNulOrEndOfText(data + from, data + last, data + end, text);
    if (found.at != nullptr) return found;
  } else if (const char* special = FindNulOrEndOfText(data + from, data + end);
             special != data + end) {
    return {special, true};
  }
  return inBlock;
}

// Makes the line starting at data[start] the found line, its first occurrence
// of the text at data[hit].
void FoundLine(InputFile& file, std::size_t start, std::size_t hit) {
  Line& line = file.line;
  line.reading = true;
  line.stage = line.before > 0 ? Stage::kHeld : Stage::kInBuffer;
  line.whole = false;
  line.first = start;
  line.searched = hit;
  line.againBegun = false;
  file.next = start;
}

}  // namespace

// FindLine for a text searchable in the blocks. The search keeps the line it is
// in (the current line): where its bytes in the buffer start, how many of its
// bytes came before them (the first of those are held), and where it starts in
// the file. Each block is searched for the text and for NULs and Ctrl-Zs in one
// pass; a block with those is made clean from the first of them on.
bool FindLineInBlocks(InputFile& file, std::string_view text, std::size_t& position) {
  Line& line = file.line;
  const std::size_t size = text.size();
  if (file.ahead) file.ahead->SearchFor(text);
  // From the start of a line...
  while (AtLineStart(file)) {
    line.before = 0;
    line.held.clear();
    line.lineFeedBefore = false;
    line.start = PlaceOf(file, file.next);
    std::size_t lineStart = file.next;  // the current line's first byte in the buffer
    std::size_t from = file.next;       // every occurrence starting before it was looked for
    // ...through the blocks, until a hit or until a block ends with a line.
    for (;;) {
      const char* data = Data(file);
      const std::size_t filled = file.filled;
      const Found found = SearchData(file, from, text);
      if (found.at != nullptr && found.nulOrEndOfText) {
        // Searched again from where an occurrence could have run over the NUL.
        const auto at = static_cast<std::size_t>(found.at - data);
        MakeCleanFrom(file, at);
        from = std::max(from, at >= size - 1 ? at - (size - 1) : 0);
        continue;
      }
      if (found.at != nullptr) {
        const auto at = static_cast<std::size_t>(found.at - data);
        file.clean = std::max(file.clean, at + size);
        const bool lineFeedBefore = line.before > 0 && line.lineFeedBefore;
        const std::size_t end = LastLineEnd(data, lineStart, at, lineFeedBefore);
        if (end != kNowhere) {
          // The hit is in a later line, which starts in the buffer.
          lineStart = StartAfter(file, end);
          line.before = 0;
          line.held.clear();
          line.lineFeedBefore = false;
          line.start = PlaceOf(file, lineStart);
        }
        position = static_cast<std::size_t>(line.before) + (at - lineStart) + 1;
        FoundLine(file, lineStart, at);
        return true;
      }
      file.clean = filled;
      if (file.endOfData) {
        file.next = filled;  // no occurrence in the rest of the file
        return false;
      }
      // The buffer's last line goes on in the next block...
      const std::size_t end =
          LastLineEnd(data, lineStart, filled, line.before > 0 && line.lineFeedBefore);
      if (end != kNowhere && end + 1 == filled) {
        // ...or it ended with the block: the next block starts a line.
        file.next = filled;
        file.skipLineFeed = true;
        break;
      }
      if (end != kNowhere) {
        lineStart = StartAfter(file, end);
        line.before = 0;
        line.held.clear();
        line.lineFeedBefore = false;
        line.start = PlaceOf(file, lineStart);
      }
      std::size_t keep = lineStart;
      if (filled - lineStart > kCarryBytes) {
        // Too long to move: its first bytes are held, and of the rest only the
        // last few, where an occurrence may begin that runs into the next block.
        keep = filled - (size - 1);
        if (!file.seekable) {
          line.held.append(data + lineStart, keep - lineStart);
        } else if (line.held.size() == line.before && line.held.size() < kHeadBytes) {
          line.held.append(data + lineStart,
                           std::min(kHeadBytes - line.held.size(), keep - lineStart));
        }
        line.before += keep - lineStart;
        line.lineFeedBefore = data[keep - 1] == kLineFeed;
      }
      const std::size_t unsearched = std::max(filled + 1 >= size ? filled + 1 - size : 0, keep);
      file.carriedPlace = line.start;
      file.next = keep;
      Refill(file, keep);
      lineStart = 0;
      from = unsearched - keep;
    }
  }
  return false;
}

// FindLine for any other text: the empty text, found at the start of every line
// but an empty one; a text that no line can hold; and a text with line ends in
// it, searched for in each line held whole.
bool FindLineLineByLine(InputFile& file, std::string_view text, std::size_t& position) {
  const bool neverHeld =
      text.find_first_of(std::string_view("\0\x1a", 2)) != std::string_view::npos;
  while (AtLineStart(file)) {
    BeginLineHere(file);
    if (text.empty()) {
      if (Data(file)[file.next] != kCarriageReturn) {
        position = 1;
        return true;
      }
      ++file.next;  // an empty line
      file.skipLineFeed = true;
      EndLine(file);
      continue;
    }
    if (neverHeld) {
      SkipRestOfLine(file);
      continue;
    }
    Line& line = file.line;
    std::string whole;
    for (std::string_view piece; !(piece = PieceInBuffer(file)).empty();) whole.append(piece);
    const std::size_t found = whole.find(text);
    if (found == std::string_view::npos) continue;
    position = found + 1;
    line.held = std::move(whole);
    line.before = line.held.size();
    line.whole = true;
    line.reading = true;
    line.stage = Stage::kHeld;
    return true;
  }
  return false;
}

}  // namespace reader
}  // namespace vexa
