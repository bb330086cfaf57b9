// Input file 1 inside the machine: the reader's state, and what its three files
// share. The services themselves (OpenInputFile, ReadFileLine, FindLine,
// ReadLinePiece, EndOfFile, CloseFile) are in services.h; the bytes come from the
// platform (platform_link.h).
//
// A text file is read a block at a time into reused buffers, so a file of any
// size and shape is read in constant memory. The DOS line rules: a carriage return
// ends a line and a line feed right after it is skipped; any other line feed stays
// in the line, and so does a carriage return right after such a line feed. NUL
// bytes are dropped as if they were not in the file. The file ends at its physical
// end or at the first Ctrl-Z.
//
// Three ways to read it:
//   ReadFileLine   one whole line at a time (a line that crosses a block is put
//                  together in a reused string).
//   FindLine       the next line that holds a text: each block is searched for the
//                  text as a whole, and line ends are looked for only around a hit
//                  and where a block ends, so the lines in between are never cut
//                  out (block_search.cpp). A text with line feeds or carriage
//                  returns too: a hit is taken where it lies in one line.
//   ReadLinePiece  the line found, from its start, a piece at a time, so a line is
//                  never held whole. Of a line that began before the blocks in the
//                  buffer, the first bytes are kept and the rest is read again from
//                  the file; a file that cannot be read twice (a pipe) keeps it,
//                  once, as far as the program reads lines (LimitFoundLines).
//
// The blocks come one of two ways, the same blocks at the same raw offsets, so all
// the rest is one path. Read in order, each block is read from the FileSource into
// the reader's one buffer, behind the bytes carried along from the block before.
// Read ahead (the platform's BlocksAhead), each block comes ready in a buffer of
// the platform's, clean and searched for the text FindLine looked for: moving to
// it moves only the carried bytes, and the reader looks only around the places
// the text was found and at its end. Where the platform ends the read-ahead early,
// the rest of the file is read in order from there.
//
// Read in order, a regular file the platform maps (FileSource::Mapped) is looked
// at where it lies before it is read: where the search would go on into the next
// block, the blocks ahead in the mapping that it would find nothing in (no
// occurrence, none that runs over from the bytes carried in front, no NUL, no
// Ctrl-Z) are passed over without being copied, block by block at the same raw
// offsets, and only the line still going on at the end of the last of them is
// carried, from the mapping, in front of the next block read as usual. Where the
// line rules are concerned the blocks passed over are read all the same: what is
// carried, held, and where lines start is what reading them would have made it.
// Where a try passes nothing a few times in a row (a text found in every block)
// the mapping is tried again only now and then.
//
// Files:
//   input_file.cpp    the services, opening by the DOS name rule, the blocks, and
//                     reading a line again;
//   line_rules.cpp    where lines end in the buffer, clean bytes, a line's pieces;
//   block_search.cpp  the search in a block, and FindLine's two ways.
//
// Reading never blocks beyond a stop (stop.h): every read of a block and every
// move to a block read ahead is a stop check, and the source waits for a file
// that keeps it waiting in short slices, each a stop check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "machine/byte_scan.h"
#include "machine/platform_link.h"

namespace vexa::reader {

constexpr std::size_t kBlockBytes = kFileBlockBytes;
// A line that runs past a block is moved to the front of the buffer with the
// next block behind it, up to this much of it; of a longer one only the first
// kHeadBytes are kept.
constexpr std::size_t kCarryBytes = 64 * 1024;
constexpr std::size_t kHeadBytes = 4 * 1024;
// A line read again from the file, a piece at a time.
constexpr std::size_t kAgainBytes = 64 * 1024;
// Texts up to this long are searched for in the blocks; longer ones line by line.
constexpr std::size_t kLongestBlockText = 4 * 1024;
// Behind the data: a carriage return that stops the scan for line ends, and room
// for the vector loads of the searches; in front of it, room for the vector loads
// of the backward search for a line's start.
constexpr std::size_t kSlack = kScanSlack + kLongestBlockText;
constexpr std::size_t kFrontBytes = 64;
// Blocks read before a mapping is tried again where it did not pay (block_search.cpp).
constexpr int kMappedCostlyRestBlocks = 256;

constexpr char kCarriageReturn = 13;
constexpr char kLineFeed = 10;
constexpr char kEndOfText = 26;  // Ctrl-Z

// Where a line starts in the file: the raw offset of the block it started in,
// and its index among that block's bytes once NULs are dropped. Exact when no
// NUL came before it in the block; else the block is read again to count.
struct FilePlace {
  std::int64_t block = 0;
  std::size_t index = 0;
  bool exact = true;
};

enum class Stage { kHeld, kAgain, kInBuffer, kDone };

// Bytes of a line kept while it is searched, in chunks, so that a long line kept
// takes its size once: a string that grows copies itself as it goes, and may
// keep twice what it holds.
class HeldBytes {
 public:
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() {
    if (size_ == 0) return;
    if (chunks_.size() > 1) chunks_.resize(1);
    size_ = 0;
  }
  void append(const char* bytes, std::size_t count);
  // The bytes from `at` on, as far as one chunk goes; empty at the end.
  std::string_view PieceFrom(std::size_t at) const;

 private:
  static constexpr std::size_t kChunkBytes = 1024 * 1024;
  std::vector<std::unique_ptr<char[]>> chunks_;
  std::size_t size_ = 0;
};

// The line being read: found by FindLine, or being read by ReadFileLine.
struct Line {
  bool reading = false;
  Stage stage = Stage::kDone;
  // Its bytes before data[first] are gone from the buffer; `held` keeps the first
  // of them (all of them from a file that cannot be read twice, or when the line
  // was held whole to be searched: then `whole`).
  std::uint64_t before = 0;
  HeldBytes held;
  bool whole = false;
  std::size_t heldGiven = 0;  // of `held`, the bytes ReadLinePiece gave
  std::size_t given = 0;      // of the line, the bytes ReadLinePiece gave
  FilePlace start;
  bool lineFeedBefore = false;  // the line byte just before data[first] is a line feed
  std::size_t first = 0;        // its first byte in the buffer
  std::size_t searched = 0;     // no end of the line in [first, searched)
  // Reading it again: the raw offset to read from, and how much to skip and to give.
  bool againBegun = false;
  std::int64_t againAt = 0;
  std::uint64_t againSkip = 0;
  std::uint64_t againLeft = 0;
};

struct InputFile {
  // Open while it has a source; `ahead` reads it ahead (the platform's choice),
  // and goes before the source when the file is closed. The source is shared with
  // the read-ahead, whose threads may end after the file is closed.
  std::shared_ptr<FileSource> source;
  std::unique_ptr<BlocksAhead> ahead;
  const AheadBlock* held = nullptr;  // read ahead: the block taken last
  std::size_t findsPassed = 0;       // of the held block's finds, those before the search
  // The read-ahead ended early (the platform's choice): the rest of the file is
  // read in order from rawRead with ReadAt, as the source's Read is not there.
  bool readsAt = false;
  // The text FindLine searches the blocks for, as the read-ahead was given it.
  std::shared_ptr<const std::string> searchText;
  std::string name;       // as the program gave it, for messages
  bool seekable = false;  // a regular file: it can be read again
  // Of each line found, ReadLinePiece gives this much at most (LimitFoundLines),
  // and of a line that cannot be read again only this much is kept.
  std::size_t lineLimit = SIZE_MAX;
  // The buffer: read in order, every block is read to the same page-aligned place
  // (the kernel copies to it much faster than to a place that moves), with the
  // bytes moved along from before just in front of it. Read ahead, the block is
  // the one taken last. The data starts at block - kCarryBytes + base.
  BlockBuffer buffer;
  char* block = nullptr;  // the block's first byte: kBlockBytes, then kSlack
  std::size_t base = kCarryBytes;
  // The unread bytes are data[next, filled); data[filled] is a carriage return
  // that stops scans. The bytes are as read until they are looked at: the NULs
  // of data[0, clean) are dropped and it holds no Ctrl-Z (the file was cut there).
  std::size_t next = 0;
  std::size_t filled = 0;
  std::size_t clean = 0;
  bool endOfData = false;     // physical end or Ctrl-Z reached: nothing left to read
  bool skipLineFeed = false;  // between lines: a line feed at `next` is skipped
  std::int64_t rawRead = 0;   // bytes read from the file so far
  // The last block read: data[carried, filled) came from the raw offset blockAt,
  // NULs dropped from its index compactedFrom on. data[0, carried) was moved
  // there from before; when it starts a line, carriedPlace is where.
  std::size_t carried = 0;
  std::int64_t blockAt = 0;
  std::size_t compactedFrom = kNowhere;
  FilePlace carriedPlace;
  // The file's bytes where they lie (the source's Mapped()), empty for none; the
  // tries at passing blocks in it that passed none, in a row, the blocks to go
  // before the next try, and how many that is once the platform finds that the
  // mapping does not pay (kMappedCostlyRestBlocks at first, twice that each time).
  std::string_view mapped;
  int mappedMisses = 0;
  int mappedRest = 0;
  int mappedCostlyRest = kMappedCostlyRestBlocks;
  Line line;
  std::string longLine;                 // ReadFileLine's line that crossed a block
  std::unique_ptr<char[]> againBuffer;  // kAgainBytes, for reading a line again
};

// At namespace scope rather than inside a function, so that the read of every
// line goes without the check a function's static takes.
extern InputFile theInputFile;

inline char* Data(InputFile& file) {
  return file.block - kCarryBytes + file.base;
}

inline const char* Data(const InputFile& file) {
  return file.block - kCarryBytes + file.base;
}

// a == b, inline for the short texts a search is for.
inline bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// input_file.cpp
[[noreturn]] void RefuseRead(const InputFile& file, const std::string& why);
// Moves data[keep, filled) to the front of the buffer and reads the next block
// behind it (nothing when the file has ended: endOfData). The indices of the
// reader move with the bytes; callers move their own by `keep`.
void Refill(InputFile& file, std::size_t keep);
// The same with the `carry` bytes at `carried` (anywhere) moved to the front
// in place of data[keep, filled).
void RefillWith(InputFile& file, std::size_t keep, const char* carried, std::size_t carry);
// The next piece of the part of the line that is gone from the buffer and not
// held, read again from the file; empty once it is all given.
std::string_view PieceReadAgain(InputFile& file);
std::string_view NextPieceOfFoundLine(InputFile& file);

// line_rules.cpp
// Makes data[0, to) clean, and a little more so as not to come back at once.
// True when bytes moved (NULs were dropped, or the file cut) at or after the old
// end of the clean bytes.
bool MakeClean(InputFile& file, std::size_t to);
// Makes bytes[0, size) clean: cut at its first Ctrl-Z (endOfText then true) and
// its NULs dropped. Returns the size left.
std::size_t CleanBytes(char* bytes, std::size_t size, bool& endOfText);
// Drops the NULs of data[at, filled) and cuts the file at its first Ctrl-Z there;
// data[at] is the first of them in the block. The block is then clean.
void MakeCleanFrom(InputFile& file, std::size_t at);
// Where the line starting at data[index] starts in the file.
FilePlace PlaceOf(const InputFile& file, std::size_t index);
// The same in a buffer of `carried` bytes moved along (from carriedPlace, when
// they start a line) in front of the block from the raw offset blockAt, its NULs
// dropped from compactedFrom on.
FilePlace PlaceIn(std::size_t carried, const FilePlace& carriedPlace, std::int64_t blockAt,
                  std::size_t compactedFrom, std::size_t index);
// Between lines: skips the line feed after the last line's carriage return and
// makes sure a byte of the next line is in the buffer. False when no further
// line can be read.
bool AtLineStart(InputFile& file);
// The same, without a call where the next line's first byte is clean in the buffer.
inline bool AtLineStartInline(InputFile& file) {
  if (file.skipLineFeed && file.next < file.clean) {
    file.skipLineFeed = false;
    if (Data(file)[file.next] == kLineFeed) ++file.next;
  }
  return (!file.skipLineFeed && file.next < file.clean) || AtLineStart(file);
}
// The last carriage return in data[from, to) that ends a line, or kNowhere.
// `lineFeedBefore`: the line byte before data[from] is a line feed.
std::size_t LastLineEnd(const char* data, std::size_t from, std::size_t to, bool lineFeedBefore);
// Where the line after the line end at data[c] starts: past the line feed that
// follows the carriage return, when it is there.
std::size_t StartAfter(const InputFile& file, std::size_t c);
// The same in the bytes data[0, filled) of any buffer.
std::size_t StartAfter(const char* data, std::size_t filled, std::size_t c);
// Makes the line at `next` the line being read, from the buffer.
void BeginLineHere(InputFile& file);
void EndLine(InputFile& file);
// The next piece of the line from the buffer: bytes up to its end or the buffer's
// end; empty once the line is complete (the reader then stands between lines).
std::string_view PieceInBuffer(InputFile& file);
// Skips what is left of the line being read, if any.
void SkipRestOfLine(InputFile& file);

// block_search.cpp
// A text the blocks can be searched for as it stands: no byte in it changes
// where lines end or is dropped, so an occurrence in the bytes lies in one line.
bool SearchableInBlocks(std::string_view text);
bool FindLineInBlocks(InputFile& file, std::string_view text, std::size_t& position);
bool FindLineLineByLine(InputFile& file, std::string_view text, std::size_t& position);

}  // namespace vexa::reader
