// The line rules of input file 1 (input_file.h) over the reader's buffer: bytes
// made clean (NULs dropped, the file cut at its first Ctrl-Z) as they are looked
// at, where a line ends, where one starts, and a line handed out in pieces.
#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "machine/byte_scan.h"
#include "machine/input_file.h"

namespace vexa::reader {

bool MakeClean(InputFile& file, std::size_t to) {
  if (to <= file.clean) return false;
  constexpr std::size_t kAhead = 16 * 1024;
  char* data = Data(file);
  const std::size_t end = std::min(file.filled, std::max(to, file.clean + kAhead));
  const char* special = FindNulOrEndOfText(data + file.clean, data + end);
  if (special == data + end) {
    file.clean = end;
    return false;
  }
  MakeCleanFrom(file, static_cast<std::size_t>(special - data));
  return true;
}

namespace {

// The first carriage return at or after `from`: the one behind the data when
// the data holds none.
const char* FindCarriageReturn(const char* from, [[maybe_unused]] const char* dataEnd) {
#if defined(__SSE2__)
  // Sixteen bytes a step, inline: a call of memchr costs more than a short line.
  const __m128i returns = _mm_set1_epi8(kCarriageReturn);
  for (;; from += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const auto marks = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, returns)));
    if (marks != 0) return from + std::countr_zero(marks);
  }
#else
  return static_cast<const char*>(
      std::memchr(from, kCarriageReturn, static_cast<std::size_t>(dataEnd - from + 1)));
#endif
}

// The first carriage return in data[from, filled) that ends the line, or filled,
// among the bytes as they stand. `lineFeedBefore`: the line byte before data[from]
// is a line feed.
std::size_t FindLineEndAsRead(const InputFile& file, std::size_t from, bool lineFeedBefore) {
  const char* data = Data(file);
  const char* end = data + file.filled;
  for (const char* at = data + from;;) {
    const char* found = FindCarriageReturn(at, end);
    if (found == end) return file.filled;
    const bool afterLineFeed = found > data + from ? found[-1] == kLineFeed : lineFeedBefore;
    if (!afterLineFeed) return static_cast<std::size_t>(found - data);
    at = found + 1;
  }
}

// The same once the bytes up to it are clean; data[0, from) is.
std::size_t FindLineEnd(InputFile& file, std::size_t from, bool lineFeedBefore) {
  for (;;) {
    const std::size_t end = FindLineEndAsRead(file, from, lineFeedBefore);
    if (!MakeClean(file, std::min(end + 1, file.filled))) return end;
  }
}

// Whether the carriage return at data[c] ends its line, from what comes before it
// back to data[from]: where a line starts, or, with a line feed of the line just
// before it when `lineFeedBefore`, where a line goes on. A chain of CR LF pairs
// before it decides as its first carriage return does, which `chainStart` is set
// to: every carriage return of the chain from there to c decides the same way.
bool EndsLine(const char* data, std::size_t from, std::size_t c, bool lineFeedBefore,
              std::size_t& chainStart) {
  for (std::size_t k = c;; k -= 2) {
    chainStart = k;
    if (k == from) return !lineFeedBefore;
    if (data[k - 1] != kLineFeed) return true;
    // A line feed before it: one of the line, unless it was skipped after a
    // carriage return that ended a line, which then decides as this one would.
    if (k - 1 == from || data[k - 2] != kCarriageReturn) return false;
  }
}

// The last carriage return in data[from, to), or kNowhere. Reads up to 16 bytes
// before data[from]: a BlockBuffer has that room in front of its data.
std::size_t FindLastCarriageReturn(const char* data, std::size_t from, std::size_t to) {
#if defined(__SSE2__)
  // Sixteen bytes a step, inline: the line before a hit is often short. The last
  // step reads the sixteen bytes that end at `to` and drops the marks before `from`.
  const __m128i returns = _mm_set1_epi8(kCarriageReturn);
  while (to > from) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + to - 16));
    auto marks = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, returns)));
    if (to - from < 16) marks &= ~0u << (16 - (to - from));
    if (marks != 0) return to - 16 + (31 - static_cast<std::size_t>(std::countl_zero(marks)));
    if (to - from <= 16) return kNowhere;
    to -= 16;
  }
  return kNowhere;
#else
  const void* found = memrchr(data + from, kCarriageReturn, to - from);
  return found == nullptr ? kNowhere
                          : static_cast<std::size_t>(static_cast<const char*>(found) - data);
#endif
}

}  // namespace

// Makes bytes[0, size) clean: cut at its first Ctrl-Z (endOfText then true) and
// its NULs dropped. Returns the size left.
std::size_t CleanBytes(char* bytes, std::size_t size, bool& endOfText) {
  if (const void* stop = std::memchr(bytes, kEndOfText, size)) {
    size = static_cast<std::size_t>(static_cast<const char*>(stop) - bytes);
    endOfText = true;
  }
  return CompactNulBytes(bytes, size);
}

// Drops the NULs of data[at, filled) and cuts the file at its first Ctrl-Z there;
// data[at] is the first of them in the block. The block is then clean.
void MakeCleanFrom(InputFile& file, std::size_t at) {
  char* data = Data(file);
  bool endOfText = false;
  file.filled = at + CleanBytes(data + at, file.filled - at, endOfText);
  if (endOfText) file.endOfData = true;
  file.clean = file.filled;
  if (file.compactedFrom == kNowhere) file.compactedFrom = at - file.carried;
  data[file.filled] = kCarriageReturn;
}

// Where the line starting at data[index] starts in the file.
FilePlace PlaceOf(const InputFile& file, std::size_t index) {
  return PlaceIn(file.carried, file.carriedPlace, file.blockAt, file.compactedFrom, index);
}

FilePlace PlaceIn(std::size_t carried, const FilePlace& carriedPlace, std::int64_t blockAt,
                  std::size_t compactedFrom, std::size_t index) {
  if (index < carried) return carriedPlace;
  const std::size_t inBlock = index - carried;
  return FilePlace{.block = blockAt,
                   .index = inBlock,
                   .exact = compactedFrom == kNowhere || inBlock <= compactedFrom};
}

// Between lines: skips the line feed after the last line's carriage return and
// makes sure a byte of the next line is in the buffer. False when no further
// line can be read.
bool AtLineStart(InputFile& file) {
  for (;;) {
    if (file.next == file.filled) {
      if (file.endOfData) return false;
      Refill(file, file.filled);
      continue;
    }
    MakeClean(file, file.next + 1);
    if (file.next == file.filled) continue;  // it was all NULs
    if (!file.skipLineFeed) return true;
    file.skipLineFeed = false;
    if (Data(file)[file.next] == kLineFeed) ++file.next;
  }
}

// The last carriage return in data[from, to) that ends a line, or kNowhere.
std::size_t LastLineEnd(const char* data, std::size_t from, std::size_t to, bool lineFeedBefore) {
  while (to > from) {
    const std::size_t c = FindLastCarriageReturn(data, from, to);
    if (c == kNowhere) return kNowhere;
    std::size_t chainStart = c;
    if (EndsLine(data, from, c, lineFeedBefore, chainStart)) return c;
    to = chainStart;  // none of the chain's carriage returns ends the line
  }
  return kNowhere;
}

// Where the line after the line end at data[c] starts: past the line feed that
// follows the carriage return, when it is there.
std::size_t StartAfter(const InputFile& file, std::size_t c) {
  return StartAfter(Data(file), file.filled, c);
}

std::size_t StartAfter(const char* data, std::size_t filled, std::size_t c) {
  const std::size_t start = c + 1;
  return start < filled && data[start] == kLineFeed ? start + 1 : start;
}

void BeginLineHere(InputFile& file) {
  Line& line = file.line;
  line.reading = true;
  line.stage = Stage::kInBuffer;
  line.before = 0;
  line.held.clear();
  line.heldGiven = 0;
  line.given = 0;
  line.whole = false;
  line.start = PlaceOf(file, file.next);
  line.lineFeedBefore = false;
  line.first = file.next;
  line.searched = file.next;
  line.againBegun = false;
}

void EndLine(InputFile& file) {
  file.line.reading = false;
  file.line.stage = Stage::kDone;
}

// The next piece of the line from the buffer: bytes up to its end or the buffer's
// end; empty once the line is complete (the reader then stands between lines).
std::string_view PieceInBuffer(InputFile& file) {
  Line& line = file.line;
  if (!line.reading) return {};
  for (;;) {
    char* data = Data(file);
    if (file.next == file.filled) {
      if (file.endOfData) {
        EndLine(file);  // a last line without a terminator
        return {};
      }
      if (file.next > line.first) line.lineFeedBefore = data[file.next - 1] == kLineFeed;
      Refill(file, file.filled);
      continue;
    }
    const std::size_t from = std::max(file.next, line.searched);
    const bool lineFeedBefore =
        from > line.first ? data[from - 1] == kLineFeed : line.lineFeedBefore;
    const std::size_t end = FindLineEnd(file, from, lineFeedBefore);
    const std::string_view piece(data + file.next, end - file.next);
    if (end < file.filled) {
      file.next = end + 1;
      file.skipLineFeed = true;
      EndLine(file);
    } else {
      file.next = end;
      line.searched = end;
    }
    if (!piece.empty() || !line.reading) return piece;
  }
}

void SkipRestOfLine(InputFile& file) {
  if (!file.line.reading) return;
  if (file.line.whole) {
    EndLine(file);
    return;
  }
  if (file.line.stage != Stage::kInBuffer) {
    file.line.stage = Stage::kInBuffer;
    file.next = file.line.first;
  }
  while (!PieceInBuffer(file).empty()) {
  }
}

}  // namespace vexa::reader
