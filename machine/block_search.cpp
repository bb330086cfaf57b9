// The search in a block (block_search.h), and FindLine's two ways: a text that
// the blocks can be searched for as it stands, and any other text, line by line.
#include "machine/block_search.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "machine/byte_scan.h"
#include "machine/input_file.h"
#include "machine/stop.h"

namespace vexa {

namespace {

// Makes bytes[from, size) clean, and `block` with it: the NULs dropped from the
// first NUL or Ctrl-Z on, cut at its first Ctrl-Z. Returns the size left.
std::size_t CleanFrom(AheadBlock& block, std::size_t from, std::size_t size) {
  char* bytes = block.bytes;
  const char* special = FindNulOrEndOfText(bytes + from, bytes + size);
  if (special == bytes + size) return size;
  const auto at = static_cast<std::size_t>(special - bytes);
  if (block.compactedFrom == kNowhere) block.compactedFrom = at;
  return at + reader::CleanBytes(bytes + at, size - at, block.endOfText);
}

}  // namespace

// One pass over the block for the text and for NULs and Ctrl-Zs, as FindLine's
// own search goes: the bytes from a NUL or Ctrl-Z on are made clean where it is
// found, and searched again from where an occurrence could have run over it.
void PrepareBlockAhead(AheadBlock& block) {
  char* bytes = block.bytes;
  std::size_t size = block.rawSize;
  block.compactedFrom = kNowhere;
  block.endOfText = false;
  block.findCount = 0;
  block.allFound = true;
  const std::string* searched = block.failure.empty() ? block.searchedFor.get() : nullptr;
  if (searched == nullptr || searched->empty()) {
    block.size = CleanFrom(block, 0, size);
    return;
  }
  const std::string_view text = *searched;
  const std::size_t length = text.size();
  std::size_t from = 0;  // every occurrence that begins before it is known
  while (from + length <= size) {
    const Found found =
        FindTextOrNulOrEndOfText(bytes + from, bytes + size - length, bytes + size, text);
    if (found.at == nullptr) {
      from = size;
      break;
    }
    const auto at = static_cast<std::size_t>(found.at - bytes);
    if (found.nulOrEndOfText) {
      if (block.compactedFrom == kNowhere) block.compactedFrom = at;
      size = at + reader::CleanBytes(bytes + at, size - at, block.endOfText);
      from = std::max(from, at >= length - 1 ? at - (length - 1) : 0);
      continue;
    }
    if (block.findCount == kMostFindsAhead) {
      block.allFound = false;
      from = at;
      break;
    }
    block.finds[block.findCount++] = static_cast<std::uint32_t>(at);
    from = at + 1;
  }
  // What no occurrence can begin in, or was not searched, is made clean too.
  block.size = from < size ? CleanFrom(block, from, size) : size;
}

namespace reader {

namespace {

// Whether some line can hold `text`: a line holds no NUL and no Ctrl-Z, and a
// carriage return in it comes right after a line feed of it.
bool SomeLineCanHold(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == 0 || c == kEndOfText) return false;
    if (c == kCarriageReturn && i > 0 && text[i - 1] != kLineFeed) return false;
  }
  return true;
}

}  // namespace

// A text the blocks can be searched for: one some line can hold, not too long
// for the room behind a block. An occurrence in the bytes lies in one line but
// where the text begins with a line feed or a carriage return: that byte may be
// the line feed skipped after a line's end, or a carriage return that ends one.
bool SearchableInBlocks(std::string_view text) {
  return !text.empty() && text.size() <= kLongestBlockText && SomeLineCanHold(text);
}

namespace {

// The first position p in data[from, filled) that holds a NUL or a Ctrl-Z, or at
// which `text` begins and runs no further than the data, as
// FindTextOrNulOrEndOfText gives it. Of a block read ahead (it comes clean) and
// searched already, the finds it holds are taken as they are, and only the bytes
// carried in front of it are searched, and those after its last find where it
// holds no more than that.
Found SearchData(InputFile& file, std::size_t from, std::string_view text) {
  const char* data = Data(file);
  const std::size_t filled = file.filled;
  const std::size_t size = text.size();
  // Searched: positions up to `last` for the text, before `end` for the others.
  std::size_t last = filled >= size ? filled - size : kNowhere;
  std::size_t end = filled;
  Found inBlock;
  const AheadBlock* block = file.held;
  if (block != nullptr && block->searchedFor == file.searchText &&
      file.carried + block->size == filled) {
    const std::size_t start = file.carried;  // the block's first byte
    std::size_t& passed = file.findsPassed;
    if (passed > 0 && start + block->finds[passed - 1] >= from) passed = 0;
    while (passed < block->findCount && start + block->finds[passed] < from) ++passed;
    if (passed < block->findCount || block->allFound) {
      if (passed < block->findCount) inBlock = {data + start + block->finds[passed], false};
      if (from >= start) return inBlock;
      // An occurrence that begins in front of the block runs into it.
      if (last != kNowhere) last = std::min(last, start - 1);
      end = std::min(end, start + size - 1);
    } else {
      from = std::max(from, start + block->finds[block->findCount - 1] + 1);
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
  line.heldGiven = 0;
  line.given = 0;
  file.next = start;
}

// Keeps the first bytes of the current line, data[from, from + count), that are
// gone from the buffer once it moves on: of a file that can be read again only
// the first kHeadBytes (the rest is read again), of one that cannot all of them;
// never more than ReadLinePiece gives of a line.
void KeepGoneBytes(InputFile& file, const char* from, std::size_t count) {
  Line& line = file.line;
  const std::size_t most = file.seekable ? std::min(kHeadBytes, file.lineLimit) : file.lineLimit;
  if (line.held.size() == line.before && line.held.size() < most) {
    line.held.append(from, std::min<std::size_t>(most - line.held.size(), count));
  }
}

// The current line starts in the buffer: none of its bytes are gone before it.
void NothingGoneOfTheLine(Line& line) {
  line.before = 0;
  line.held.clear();
  line.lineFeedBefore = false;
}

// Where the search stands at the end of a buffer whose last line is not found
// in it: the next block starts a line (`lineEnded`), or the line goes on, and
// data[keep, filled) is carried in front of the next block, where the search
// goes on from `from`.
struct BlockEnd {
  bool lineEnded = false;
  std::size_t keep = 0;
  std::size_t from = 0;
};

// A buffer as the search sees it at its end: its bytes, and where they came
// from (PlaceIn).
struct BufferBytes {
  const char* data;
  std::size_t filled;
  std::size_t carried;
  FilePlace carriedPlace;
  std::int64_t blockAt;
  std::size_t compactedFrom;
};

// The end of a buffer in which no occurrence was found from the current line's
// start (data[lineStart]) on: the current line ends with it, or the line that
// goes on into the next block is taken as the current line (its start in the
// file, its first bytes held where it is too long to carry) for the text of
// `size` bytes.
BlockEnd EndOfBuffer(InputFile& file, const BufferBytes& buffer, std::size_t lineStart,
                     std::size_t size) {
  Line& line = file.line;
  const char* data = buffer.data;
  const std::size_t filled = buffer.filled;
  const std::size_t end =
      LastLineEnd(data, lineStart, filled, line.before > 0 && line.lineFeedBefore);
  if (end != kNowhere && end + 1 == filled) return {.lineEnded = true, .keep = filled, .from = 0};
  if (end != kNowhere) {
    lineStart = StartAfter(data, filled, end);
    NothingGoneOfTheLine(line);
  }
  if (line.before == 0) {
    line.start = PlaceIn(buffer.carried, buffer.carriedPlace, buffer.blockAt, buffer.compactedFrom,
                         lineStart);
  }
  std::size_t keep = lineStart;
  if (filled - lineStart > kCarryBytes) {
    // Too long to move: its first bytes are held, and of the rest only the
    // last few, where an occurrence may begin that runs into the next block.
    keep = filled - (size - 1);
    KeepGoneBytes(file, data + lineStart, keep - lineStart);
    line.before += keep - lineStart;
    line.lineFeedBefore = data[keep - 1] == kLineFeed;
  }
  const std::size_t unsearched = std::max(filled + 1 >= size ? filled + 1 - size : 0, keep);
  return {.lineEnded = false, .keep = keep, .from = unsearched - keep};
}

// After this many tries in a row that passed no block, the mapping is tried again
// only once in so many blocks.
constexpr int kMappedMissesToRest = 4;
constexpr int kMappedRestBlocks = 32;

// At the end of the buffer, `end` where the search stands: passes over the blocks
// ahead in the file's mapping that reading would find nothing in, as reading
// them would (EndOfBuffer on the mapping, block by block). True when it passed
// one or more: then the reader stands where it would after reading the last of
// them, with `end` where the search then stood; the next block is read from the
// file (ReadAt) by the next Refill, or here already, behind the bytes carried,
// when the line goes on (the search goes on from end.from in the new buffer).
bool PassMappedBlocks(InputFile& file, std::string_view text, BlockEnd& end) {
  if (file.mapped.empty() || file.ahead || file.endOfData) return false;
  if (file.mappedRest > 0) {
    --file.mappedRest;
    return false;
  }
  Line& line = file.line;
  const std::size_t size = text.size();
  const char* mapped = file.mapped.data();
  // Blocks wholly in the mapping with the room behind them the scans read.
  const std::size_t mappedSize = file.mapped.size();
  auto at = static_cast<std::size_t>(file.rawRead);
  std::size_t carry = end.lineEnded ? 0 : file.filled - end.keep;
  // The bytes carried are to be as they lie in the file just before the block
  // (none of them was dropped), so that the mapping holds the buffer reading
  // would make; else the block is read.
  const bool asInTheFile =
      carry <= at && std::memcmp(mapped + at - carry, Data(file) + end.keep, carry) == 0;
  FilePlace carriedPlace = file.carriedPlace;
  int passed = 0;
  while (asInTheFile && at + kBlockBytes + kSlack <= mappedSize) {
    CheckStop();
    const BufferBytes buffer{.data = mapped + at - carry,
                             .filled = carry + kBlockBytes,
                             .carried = carry,
                             .carriedPlace = carriedPlace,
                             .blockAt = static_cast<std::int64_t>(at),
                             .compactedFrom = kNowhere};
    // A block after a line's end: its line feed is skipped, and the line after
    // it is the current line.
    std::size_t lineStart = 0;
    std::size_t from = end.from;
    if (end.lineEnded) {
      lineStart = buffer.data[0] == kLineFeed ? 1 : 0;
      from = lineStart;
    }
    const char* data = buffer.data;
    const Found found = FindTextOrNulOrEndOfText(data + from, data + buffer.filled - size,
                                                 data + buffer.filled, text);
    if (found.at != nullptr) break;  // read as usual
    if (end.lineEnded) NothingGoneOfTheLine(line);
    end = EndOfBuffer(file, buffer, lineStart, size);
    ++passed;
    const std::size_t lookedFrom = at - carry;
    at += kBlockBytes;
    if (end.lineEnded) {
      carry = 0;
    } else {
      carriedPlace = line.start;
      carry = buffer.filled - end.keep;
    }
    if (!file.source->PassedMapped(static_cast<std::int64_t>(lookedFrom),
                                   static_cast<std::int64_t>(at - carry))) {
      // The mapping does not pay here: tried again later, and later each time.
      file.mappedRest = file.mappedCostlyRest;
      file.mappedCostlyRest = std::min(2 * file.mappedCostlyRest, 1 << 20);
      break;
    }
  }
  if (passed == 0) {
    // The pages this try looked at are let go of.
    file.source->PassedMapped(static_cast<std::int64_t>(at - std::min(carry, at)),
                              static_cast<std::int64_t>(at + kBlockBytes + kSlack));
    if (++file.mappedMisses >= kMappedMissesToRest) {
      file.mappedMisses = 0;
      file.mappedRest = kMappedRestBlocks;
    }
    return false;
  }
  file.mappedMisses = 0;
  // The rest is read at its offset, as the source's place in the file is behind.
  file.readsAt = true;
  file.rawRead = static_cast<std::int64_t>(at);
  if (end.lineEnded) {
    file.next = file.filled;
    file.skipLineFeed = true;
    return true;
  }
  file.skipLineFeed = false;
  file.carriedPlace = carriedPlace;
  RefillWith(file, file.filled, mapped + at - carry, carry);
  return true;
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
  // An occurrence that begins with one of these may lie outside the lines.
  const bool beginsWithLineFeed = text.front() == kLineFeed;
  const bool beginsWithReturn = text.front() == kCarriageReturn;
  // From the start of a line...
  while (AtLineStartInline(file)) {
    // Where the line starts in the file is taken (line.start) only where it is
    // needed: when it is found, or goes on in the next block.
    NothingGoneOfTheLine(line);
    std::size_t lineStart = file.next;  // the current line's first byte in the buffer
    std::size_t from = file.next;       // every occurrence starting before it was looked for
    std::size_t knownTo = lineStart;    // no line ends in data[lineStart, knownTo)
    const auto newLineAt = [&](std::size_t start) {
      lineStart = start;
      knownTo = start;
      NothingGoneOfTheLine(line);
    };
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
        // The line the hit is in: after the last line end before it, looked for
        // back to where the current line is known to go on.
        const bool lineFeedBefore = knownTo > lineStart ? data[knownTo - 1] == kLineFeed
                                                        : line.before > 0 && line.lineFeedBefore;
        const std::size_t end = LastLineEnd(data, knownTo, at, lineFeedBefore);
        if (end != kNowhere) newLineAt(StartAfter(file, end));
        if (beginsWithLineFeed && lineStart > at) {
          from = at + 1;  // the line feed skipped after a line's end
          continue;
        }
        if (beginsWithReturn && !(at > lineStart ? data[at - 1] == kLineFeed
                                                 : line.before > 0 && line.lineFeedBefore)) {
          // A carriage return that ends its line; the line after it starts past
          // the line feed that follows, which may be in the next block.
          MakeClean(file, at + 2);
          if (at + 1 == file.filled) {
            file.next = file.filled;
            file.skipLineFeed = true;
            break;
          }
          newLineAt(StartAfter(file, at));
          from = at + 1;
          continue;
        }
        if (line.before == 0) line.start = PlaceOf(file, lineStart);
        position = static_cast<std::size_t>(line.before) + (at - lineStart) + 1;
        FoundLine(file, lineStart, at);
        return true;
      }
      file.clean = filled;
      if (file.endOfData) {
        file.next = filled;  // no occurrence in the rest of the file
        return false;
      }
      // The buffer's last line goes on in the next block, or it ended with the
      // block: the next block starts a line.
      BlockEnd end = EndOfBuffer(file,
                                 BufferBytes{.data = data,
                                             .filled = filled,
                                             .carried = file.carried,
                                             .carriedPlace = file.carriedPlace,
                                             .blockAt = file.blockAt,
                                             .compactedFrom = file.compactedFrom},
                                 lineStart, size);
      if (end.lineEnded) {
        file.next = filled;
        file.skipLineFeed = true;
        if (!PassMappedBlocks(file, text, end)) break;
      } else {
        file.carriedPlace = line.start;
        file.next = end.keep;
        if (!PassMappedBlocks(file, text, end)) Refill(file, end.keep);
      }
      // Blocks passed over in the mapping may end with a line's end too.
      if (end.lineEnded) break;
      lineStart = 0;
      knownTo = 0;
      from = end.from;
    }
  }
  return false;
}

// FindLine for any other text: the empty text, found at the start of every line
// but an empty one; a text that no line can hold; and a text longer than the
// blocks are searched for, searched for in each line held whole.
bool FindLineLineByLine(InputFile& file, std::string_view text, std::size_t& position) {
  const bool neverHeld = !SomeLineCanHold(text);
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
    line.held.clear();
    line.held.append(whole.data(), whole.size());
    line.before = line.held.size();
    line.heldGiven = 0;
    line.given = 0;
    line.whole = true;
    line.reading = true;
    line.stage = Stage::kHeld;
    return true;
  }
  return false;
}

}  // namespace reader
}  // namespace vexa
