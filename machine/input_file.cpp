// Input file 1: a text file read a block at a time into reused buffers, so a
// file of any size and shape is read in constant memory.
//
// Line rules: a carriage return ends a line and a line feed right after it is
// skipped; any other line feed stays in the line, and so does a carriage return
// right after such a line feed. NUL bytes are dropped as if they were not in the
// file. The file ends at its physical end or at the first Ctrl-Z.
//
// Three ways to read it:
//   ReadFileLine   one whole line at a time (a line that crosses a block is put
//                  together in a reused string).
//   FindLine       the next line that holds a text: each block is searched for the
//                  text as a whole, and line ends are looked for only around a hit
//                  and where a block ends, so the lines in between are never cut out.
//   ReadLinePiece  the line found, from its start, a piece at a time, so a line is
//                  never held whole. Of a line that began before the blocks in the
//                  buffer, the first bytes are kept and the rest is read again from
//                  the file; a file that cannot be read twice (a pipe) keeps it.
//
// A file is read one of two ways. A pipe, a FIFO, a terminal, a device and a
// small regular file are read one block after the other by ReadBlock. A regular
// file of 1 MiB or more is read ahead (ReadAhead): up to five threads of the
// reader's own read its next blocks with pread(2) into a ring of slots, each slot
// with the room for the carried bytes in front of it, and search each block for
// the text FindLine looks for while the reader works on an earlier one; moving
// to the next block takes its slot and moves only the carried bytes, and a block
// in which the threads found nothing is not looked at again but at its end. Both
// ways give the same blocks at the same raw offsets, so all the rest is one path.
// A line is read again from the file with pread(2) when it is read ahead.
//
// Reading never blocks beyond a stop (stop.h): the file is opened without waiting
// (a FIFO with no writer opens at once), a file that can keep the reader waiting
// (a pipe, a FIFO, a terminal) is waited on in short slices, and every read, every
// slice and every move to a block read ahead is a stop check. The read-ahead's
// threads take no signals and make no stop checks: they end when the file is
// closed (a stop or a refusal ends the run, and the run's end closes it), after
// the read they are in; a failed read is refused when the reader reaches its block.
#include "machine/input_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

// The read-ahead's threads; a browser's build has none and reads every file one
// block after the other.
#if !defined(__EMSCRIPTEN__)
#define VEXA_READ_AHEAD 1
#include <pthread.h>
#include <signal.h>
#endif

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "machine/byte_scan.h"
#include "machine/failure.h"
#include "machine/services.h"
#include "machine/stop.h"

namespace vexa {
namespace {

// One read: big enough that the calls cost nothing beside the copy, small enough
// that the block is still in the processor's cache when it is searched.
constexpr std::size_t kBlockBytes = 256 * 1024;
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
// for the vector loads of the searches.
constexpr std::size_t kSlack = kScanSlack + kLongestBlockText;
constexpr std::size_t kNowhere = SIZE_MAX;

#if VEXA_READ_AHEAD
// A regular file at least this big is read ahead: threads of its own read the
// next blocks into a ring of slots while the current one is searched.
constexpr std::int64_t kReadAheadFrom = 4 * static_cast<std::int64_t>(kBlockBytes);
// Its threads: one fewer than the processors, up to kMostReaders (each copies out
// of the kernel and searches a fifth of the file at most; more gain little), and
// three slots for each.
constexpr int kMostReaders = 5;
constexpr std::size_t kSlots = 3 * kMostReaders;
#endif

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

// The line being read: found by FindLine, or being read by ReadFileLine.
struct Line {
  bool reading = false;
  Stage stage = Stage::kDone;
  // Its bytes before data[first] are gone from the buffer; `held` keeps the first
  // of them (all of them from a file that cannot be read twice, or when the line
  // was held whole to be searched: then `whole`).
  std::uint64_t before = 0;
  std::string held;
  bool whole = false;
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

// A block's buffer: kCarryBytes of room for the bytes moved along from before,
// the block itself (page-aligned: the kernel copies to it fastest), then kSlack.
struct BlockBuffer {
  std::unique_ptr<char[]> storage;
  char* block = nullptr;

  void Allocate() {
    if (storage) return;
    constexpr std::size_t kPage = 4096;
    // Not value-initialised: what the blocks are read into need not be cleared first.
    storage.reset(new char[kPage + kCarryBytes + kBlockBytes + kSlack]);
    const auto at = reinterpret_cast<std::uintptr_t>(storage.get());
    block = storage.get() + (kPage - at % kPage) % kPage + kCarryBytes;
  }
};

#if VEXA_READ_AHEAD
// The read-ahead of a regular file. Block k, the raw bytes [k, k + 1) times
// kBlockBytes, goes to slot k % kSlots and is read by reader k % readerCount with
// pread(2), whole unless the file ends in it; the reader (the thread that reads
// the lines) holds one block, and the readers fill the slots of the blocks after
// it. Moving to the next block takes its slot, moves the bytes carried along in
// front of it and gives the slot held before back; the blocks are never copied.
// A slot's bytes belong to whoever the numbers say: block k may be filled while
// k < held + kSlots, and is the reader's once its slot's number is k. Each side
// waits on the other's number (a short spin, then the kernel).
//
// The readers also make each block they fill clean (NULs dropped, cut at a
// Ctrl-Z) and search it for the text FindLine last looked for, as FindLine would
// search it alone: so a block in which the text is not found is never looked at
// but at its end.
struct ReadAhead {
  struct Slot {
    BlockBuffer buffer;
    std::atomic<std::int64_t> number{-1};  // the block it holds once filled
    // The bytes read (fewer than kBlockBytes at the file's end), and those kept:
    // the block is made clean as MakeCleanFrom makes it, its NULs dropped from the
    // first NUL or Ctrl-Z on (compactedFrom, kNowhere for none) and cut at its
    // first Ctrl-Z (endOfText).
    std::size_t rawSize = 0;
    std::size_t size = 0;
    std::size_t compactedFrom = kNowhere;
    bool endOfText = false;
    int error = 0;  // errno of a failed read
    // The text the clean block was searched for (none: not searched), and where
    // it first begins: an index, kNowhere for nowhere.
    std::shared_ptr<const std::string> searchedFor;
    std::size_t first = kNowhere;
  };
  struct Reader {
    ReadAhead* ahead = nullptr;
    int index = 0;
    pthread_t thread{};
  };

  Slot slots[kSlots];
  Reader readers[kMostReaders];
  int readerCount = 0;  // the readers of this file
  int running = 0;      // threads started and not yet joined
  std::atomic<std::int64_t> held{-1};
  // Moves on with held, and when the readers are to quit: what they wait on.
  std::atomic<std::uint32_t> moves{0};
  std::atomic<bool> quit{false};
  // The text to search the blocks for: set by the reader, taken by each reader
  // for each block, under the mutex.
  pthread_mutex_t textMutex = PTHREAD_MUTEX_INITIALIZER;
  std::shared_ptr<const std::string> text;
  // Set before the threads start and kept until they are joined.
  int descriptor = -1;
  InputFileReadAt readAt = nullptr;  // nullptr: pread(2)

  ReadAhead() = default;
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;
  ~ReadAhead();

  static Slot& SlotOf(ReadAhead& ahead, std::int64_t block) {
    return ahead.slots[static_cast<std::size_t>(block + std::int64_t{kSlots}) % kSlots];
  }
};
#endif

struct InputFile {
  int descriptor = -1;
  std::string name;       // as the program gave it, for messages
  bool seekable = false;  // a regular file: it can be read again
  bool mayBlock = false;  // a pipe, FIFO, terminal...: wait until it has data
  // The buffer: read one block after the other, every block is read to the same
  // page-aligned place (the kernel copies to it much faster than to a place that
  // moves), with the bytes moved along from before just in front of it. Read
  // ahead, the block is the slot held. The data starts at block - kCarryBytes + base.
  BlockBuffer buffer;
  char* block = nullptr;  // the block's first byte: kBlockBytes, then kSlack
  std::size_t base = kCarryBytes;
#if VEXA_READ_AHEAD
  std::unique_ptr<ReadAhead> ahead;  // its slots are kept from one file to the next
  bool readAhead = false;            // this file is read ahead
#endif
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
  Line line;
  std::string longLine;                 // ReadFileLine's line that crossed a block
  std::unique_ptr<char[]> againBuffer;  // kAgainBytes, for reading a line again
};

// At namespace scope rather than inside TheInputFile, so that the read of every
// line goes without the check a function's static takes.
InputFile theInputFile;

InputFileRead readCall = nullptr;  // nullptr: read(2)
#if VEXA_READ_AHEAD
InputFileReadAt readAtCall = nullptr;  // nullptr: pread(2), and only big files read ahead
#endif

InputFile& TheInputFile() {
  return theInputFile;
}

char* Data(InputFile& file) {
  return file.block - kCarryBytes + file.base;
}

const char* Data(const InputFile& file) {
  return file.block - kCarryBytes + file.base;
}

char ToUpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ToUpperAscii(x) == ToUpperAscii(y);
         });
}

[[noreturn]] void RefuseOpen(const std::string& name, const std::string& reason) {
  Refuse("cannot open " + name + ": " + reason);
}

// The names in the working directory that equal `name` but for letter case.
std::vector<std::string> NamesMatchingIgnoringCase(const std::string& name) {
  std::vector<std::string> matches;
  DIR* directory = opendir(".");
  if (directory == nullptr) return matches;
  while (const dirent* entry = readdir(directory)) {
    if (SameNameIgnoringCase(entry->d_name, name)) matches.emplace_back(entry->d_name);
  }
  closedir(directory);
  std::sort(matches.begin(), matches.end());
  return matches;
}

// open(2) for reading, without waiting for a FIFO's writer; an interrupted open
// is tried again unless the run is to stop.
int OpenWithoutWaiting(const char* name) {
  for (;;) {
    const int descriptor = open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor >= 0 || errno != EINTR) return descriptor;
    CheckStop();
  }
}

// Opens `name` for reading, or where no file of exactly that name exists, the
// one file whose name differs from it only in letter case.
int OpenReadable(const std::string& name) {
  int descriptor = OpenWithoutWaiting(name.c_str());
  if (descriptor >= 0 || errno != ENOENT) return descriptor;
  const std::vector<std::string> matches = NamesMatchingIgnoringCase(name);
  if (matches.size() > 1) {
    std::string list;
    for (const std::string& match : matches) list += (list.empty() ? "" : ", ") + match;
    RefuseOpen(name, "several files match it (" + list + ")");
  }
  if (matches.empty()) {
    errno = ENOENT;
    return -1;
  }
  return OpenWithoutWaiting(matches.front().c_str());
}

[[noreturn]] void RefuseRead(const InputFile& file, int error) {
  Refuse("cannot read " + file.name + ": " + std::strerror(error));
}

// Waits up to one slice for a file that may keep the reader waiting to have data
// (or its end); false when the slice ran out first.
bool WaitReadable(const InputFile& file) {
  pollfd wanted{.fd = file.descriptor, .events = POLLIN, .revents = 0};
  const int ready = poll(&wanted, 1, kWaitSliceMs);
  if (ready < 0 && errno != EINTR) RefuseRead(file, errno);
  return ready > 0;
}

// Makes bytes[0, size) clean: cut at its first Ctrl-Z (endOfText then true) and
// its NULs dropped. Returns the size left.
std::size_t CleanBytes(char* bytes, std::size_t size, bool& endOfText) {
  if (const void* stop = std::memchr(bytes, kEndOfText, size)) {
    size = static_cast<std::size_t>(static_cast<const char*>(stop) - bytes);
    endOfText = true;
  }
  return CompactNulBytes(bytes, size);
}

// The next bytes of the file into `into`, as one read(2) gives them: 0 at its
// end. Every read of a file read in order comes here, and every one is a stop
// check (as every move to a block read ahead is), so a
// stop is seen once a block however the blocks are used: while an endless file is
// read, while a search finds nothing, while a file that keeps the reader waiting
// gives nothing. An interrupted or not yet possible read is tried again; any
// other failure is refused.
std::size_t ReadBlock(InputFile& file, char* into, std::size_t room) {
  for (;;) {
    CheckStop();
    if (file.mayBlock && !WaitReadable(file)) continue;
    const std::ptrdiff_t count = readCall != nullptr ? readCall(file.descriptor, into, room)
                                                     : read(file.descriptor, into, room);
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR && errno != EAGAIN) RefuseRead(file, errno);
  }
}

#if VEXA_READ_AHEAD
// One pread(2) of the file, or of the read call set for it.
std::ptrdiff_t ReadAt(const ReadAhead& ahead, char* into, std::size_t room, std::int64_t at) {
  return ahead.readAt != nullptr ? ahead.readAt(ahead.descriptor, into, room, at)
                                 : pread(ahead.descriptor, into, room, at);
}

// Fills the slot of block k and tells the reader; false when that block ended
// the file or failed, or the read-ahead is to quit.
bool FillBlock(ReadAhead& ahead, std::int64_t k) {
  for (;;) {
    const std::uint32_t seen = ahead.moves.load(std::memory_order_acquire);
    if (ahead.quit.load(std::memory_order_acquire)) return false;
    if (k < ahead.held.load(std::memory_order_acquire) + std::int64_t{kSlots}) break;
    ahead.moves.wait(seen, std::memory_order_acquire);
  }
  ReadAhead::Slot& slot = ReadAhead::SlotOf(ahead, k);
  const std::int64_t at = k * static_cast<std::int64_t>(kBlockBytes);
  std::size_t size = 0;
  int error = 0;
  pthread_mutex_lock(&ahead.textMutex);
  slot.searchedFor = ahead.text;
  pthread_mutex_unlock(&ahead.textMutex);
  // A short read is not the end: only a read that gives nothing is.
  while (size < kBlockBytes && !ahead.quit.load(std::memory_order_relaxed)) {
    const std::ptrdiff_t count = ReadAt(ahead, slot.buffer.block + size, kBlockBytes - size,
                                        at + static_cast<std::int64_t>(size));
    if (count == 0) break;
    if (count > 0) {
      size += static_cast<std::size_t>(count);
    } else if (errno != EINTR && errno != EAGAIN) {
      error = errno;
      break;
    }
  }
  char* block = slot.buffer.block;
  slot.rawSize = size;
  slot.error = error;
  slot.compactedFrom = kNowhere;
  slot.endOfText = false;
  if (const char* special = FindNulOrEndOfText(block, block + size); special != block + size) {
    const auto from = static_cast<std::size_t>(special - block);
    size = from + CleanBytes(block + from, size - from, slot.endOfText);
    slot.compactedFrom = from;
  }
  slot.size = size;
  slot.first = kNowhere;
  if (slot.searchedFor && error == 0 && size >= slot.searchedFor->size()) {
    const std::string_view text = *slot.searchedFor;
    if (const char* found = FindText(block, block + size - text.size(), text)) {
      slot.first = static_cast<std::size_t>(found - block);
    }
  }
  // The reader goes no further than the file's end, a failed read or a Ctrl-Z.
  const bool goOn = slot.rawSize == kBlockBytes && error == 0 && !slot.endOfText;
  slot.number.store(k, std::memory_order_release);  // the slot is the reader's from here
  slot.number.notify_all();
  return goOn;
}

void* ReadAheadThread(void* argument) {
  const auto& reader = *static_cast<const ReadAhead::Reader*>(argument);
  const int step = reader.ahead->readerCount;
  for (std::int64_t k = reader.index; FillBlock(*reader.ahead, k); k += step) {
  }
  return nullptr;
}

// Stops the read-ahead's threads: each ends after the read it is in.
void StopReaders(ReadAhead& ahead) {
  ahead.quit.store(true, std::memory_order_release);
  ahead.moves.fetch_add(1, std::memory_order_release);
  ahead.moves.notify_all();
  for (int i = 0; i < ahead.running; ++i) pthread_join(ahead.readers[i].thread, nullptr);
  ahead.running = 0;
}

ReadAhead::~ReadAhead() {
  StopReaders(*this);
}

// Starts reading the open regular file ahead; false when the threads cannot be
// started (then it is read one block after the other). The threads take no
// signals: those are the reader's, whose stop checks see them.
bool StartReadAhead(InputFile& file) {
  if (!file.ahead) file.ahead = std::make_unique<ReadAhead>();
  ReadAhead& ahead = *file.ahead;
  for (ReadAhead::Slot& slot : ahead.slots) {
    slot.buffer.Allocate();
    slot.number.store(-1, std::memory_order_relaxed);
    slot.searchedFor.reset();
  }
  ahead.held.store(-1, std::memory_order_relaxed);
  ahead.quit.store(false, std::memory_order_relaxed);
  ahead.descriptor = file.descriptor;
  ahead.readAt = readAtCall;
  const long processors = sysconf(_SC_NPROCESSORS_ONLN);
  ahead.readerCount = static_cast<int>(std::clamp(processors - 1, 1L, long{kMostReaders}));
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  for (int i = 0; i < ahead.readerCount; ++i) {
    ahead.readers[i].ahead = &ahead;
    ahead.readers[i].index = i;
    if (pthread_create(&ahead.readers[i].thread, nullptr, ReadAheadThread, &ahead.readers[i]) !=
        0) {
      break;
    }
    ++ahead.running;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (ahead.running == ahead.readerCount) return true;
  StopReaders(ahead);
  return false;
}

// Moves to the next block: waits for its slot to be filled and holds it, and
// gives `carry` bytes from `carried` (in the slot held so far) a place in front
// of it. The slot held so far is given back. Returns the slot now held.
const ReadAhead::Slot& TakeNextBlock(InputFile& file, const char* carried, std::size_t carry) {
  CheckStop();
  ReadAhead& ahead = *file.ahead;
  const std::int64_t k = ahead.held.load(std::memory_order_relaxed) + 1;
  ReadAhead::Slot& slot = ReadAhead::SlotOf(ahead, k);
  for (std::int64_t seen; (seen = slot.number.load(std::memory_order_acquire)) != k;) {
    slot.number.wait(seen, std::memory_order_acquire);
  }
  if (slot.error != 0) RefuseRead(file, slot.error);
  std::memcpy(slot.buffer.block - carry, carried, carry);
  ahead.held.store(k, std::memory_order_release);
  ahead.moves.fetch_add(1, std::memory_order_release);
  ahead.moves.notify_all();
  file.block = slot.buffer.block;
  return slot;
}

// Has the readers search the blocks they fill from now on for `text`.
void SearchAheadFor(InputFile& file, std::string_view text) {
  ReadAhead& ahead = *file.ahead;
  if (ahead.text && *ahead.text == text) return;  // only the reader sets it
  auto wanted = std::make_shared<const std::string>(text);
  pthread_mutex_lock(&ahead.textMutex);
  ahead.text = std::move(wanted);
  pthread_mutex_unlock(&ahead.textMutex);
}

// Reads the file from `at` for a line read again, leaving the read-ahead alone.
std::size_t ReadAheadAt(InputFile& file, char* into, std::size_t room, std::int64_t at) {
  for (;;) {
    CheckStop();
    const std::ptrdiff_t count = ReadAt(*file.ahead, into, room, at);
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR && errno != EAGAIN) RefuseRead(file, errno);
  }
}
#endif

void MoveBack(std::size_t& index, std::size_t by) {
  index = index > by ? index - by : 0;
}

// Moves data[keep, filled) to the front of the buffer and reads the next block
// behind it (nothing when the file has ended: endOfData). The indices of the
// reader move with the bytes; callers move their own by `keep`.
void Refill(InputFile& file, std::size_t keep) {
  const std::size_t carry = file.filled - keep;
#if VEXA_READ_AHEAD
  const ReadAhead::Slot* taken = nullptr;
  if (file.readAhead && !file.endOfData) {
    taken = &TakeNextBlock(file, Data(file) + keep, carry);
  } else
#endif
  {
    std::memmove(file.block - carry, Data(file) + keep, carry);
  }
  file.base = kCarryBytes - carry;
  file.filled = carry;
  file.clean = carry;
  file.carried = carry;
  MoveBack(file.next, keep);
  MoveBack(file.line.first, keep);
  MoveBack(file.line.searched, keep);
  if (!file.endOfData) {
#if VEXA_READ_AHEAD
    if (taken != nullptr) {
      // Read ahead, the block comes clean, and a short one is the last.
      file.blockAt = file.rawRead;
      file.rawRead += static_cast<std::int64_t>(taken->rawSize);
      file.compactedFrom = taken->compactedFrom;
      file.filled = carry + taken->size;
      file.clean = file.filled;
      if (taken->rawSize < kBlockBytes || taken->endOfText) file.endOfData = true;
      Data(file)[file.filled] = kCarriageReturn;
      return;
    }
#endif
    const std::size_t size = ReadBlock(file, file.block, kBlockBytes);
    file.blockAt = file.rawRead;
    file.rawRead += static_cast<std::int64_t>(size);
    file.compactedFrom = kNowhere;
    file.filled = carry + size;
    if (size == 0) file.endOfData = true;
  }
  Data(file)[file.filled] = kCarriageReturn;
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

// Makes data[0, to) clean, and a little more so as not to come back at once.
// True when bytes moved (NULs were dropped, or the file cut) at or after the old
// end of the clean bytes.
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

// Where the line starting at data[index] starts in the file.
FilePlace PlaceOf(const InputFile& file, std::size_t index) {
  if (index < file.carried) return file.carriedPlace;
  const std::size_t inBlock = index - file.carried;
  return FilePlace{.block = file.blockAt,
                   .index = inBlock,
                   .exact = file.compactedFrom == kNowhere || inBlock <= file.compactedFrom};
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
// before it when `lineFeedBefore`, where a line goes on.
bool EndsLine(const char* data, std::size_t from, std::size_t c, bool lineFeedBefore) {
  for (std::size_t k = c;; k -= 2) {
    if (k == from) return !lineFeedBefore;
    if (data[k - 1] != kLineFeed) return true;
    // A line feed before it: one of the line, unless it was skipped after a
    // carriage return that ended a line, which then decides as this one would.
    if (k - 1 == from || data[k - 2] != kCarriageReturn) return false;
  }
}

// The last carriage return in data[from, to), or kNowhere.
std::size_t FindLastCarriageReturn(const char* data, std::size_t from, std::size_t to) {
#if defined(__SSE2__)
  // Sixteen bytes a step, inline: the line before a hit is often short.
  const __m128i returns = _mm_set1_epi8(kCarriageReturn);
  while (to - from >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + to - 16));
    const auto marks = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, returns)));
    if (marks != 0) return to - 16 + (31 - static_cast<std::size_t>(std::countl_zero(marks)));
    to -= 16;
  }
#endif
  const void* found = memrchr(data + from, kCarriageReturn, to - from);
  return found == nullptr ? kNowhere
                          : static_cast<std::size_t>(static_cast<const char*>(found) - data);
}

// The last carriage return in data[from, to) that ends a line, or kNowhere.
std::size_t LastLineEnd(const char* data, std::size_t from, std::size_t to, bool lineFeedBefore) {
  while (to > from) {
    const std::size_t c = FindLastCarriageReturn(data, from, to);
    if (c == kNowhere) return kNowhere;
    if (EndsLine(data, from, c, lineFeedBefore)) return c;
    to = c;
  }
  return kNowhere;
}

// Where the line after the line end at data[c] starts: past the line feed that
// follows the carriage return, when it is there.
std::size_t StartAfter(const InputFile& file, std::size_t c) {
  const std::size_t start = c + 1;
  return start < file.filled && Data(file)[start] == kLineFeed ? start + 1 : start;
}

void BeginLineHere(InputFile& file) {
  Line& line = file.line;
  line.reading = true;
  line.stage = Stage::kInBuffer;
  line.before = 0;
  line.held.clear();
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

// Reads the file again from the raw offset `at`, as much as the buffer for it
// holds, and puts the file back where the blocks are read from. Returns the raw
// bytes read (not 0: a file that has become shorter is refused).
std::size_t ReadAgainAt(InputFile& file, std::int64_t at) {
  if (!file.againBuffer) file.againBuffer = std::make_unique<char[]>(kAgainBytes);
  std::size_t count = 0;
#if VEXA_READ_AHEAD
  if (file.readAhead) {
    count = ReadAheadAt(file, file.againBuffer.get(), kAgainBytes, at);
  } else
#endif
  {
    if (lseek(file.descriptor, at, SEEK_SET) < 0) RefuseRead(file, errno);
    count = ReadBlock(file, file.againBuffer.get(), kAgainBytes);
    if (lseek(file.descriptor, file.rawRead, SEEK_SET) < 0) RefuseRead(file, errno);
  }
  if (count == 0) Refuse("cannot read " + file.name + " again: it changed while it was read");
  return count;
}

// The raw offset of a line's start: its block read again up to it where NULs
// came before it.
std::int64_t RawOffsetOf(InputFile& file, const FilePlace& place) {
  if (place.exact) return place.block + static_cast<std::int64_t>(place.index);
  std::int64_t at = place.block;
  std::size_t left = place.index;  // bytes other than NUL still to pass
  for (;;) {
    const std::size_t count = ReadAgainAt(file, at);
    const char* bytes = file.againBuffer.get();
    for (std::size_t i = 0; i < count; ++i) {
      if (bytes[i] == 0) continue;
      if (left == 0) return at + static_cast<std::int64_t>(i);
      --left;
    }
    at += static_cast<std::int64_t>(count);
  }
}

// The next piece of the part of the line that is gone from the buffer and not
// held, read again from the file; empty once it is all given.
std::string_view PieceReadAgain(InputFile& file) {
  Line& line = file.line;
  if (!line.againBegun) {
    line.againBegun = true;
    line.againAt = RawOffsetOf(file, line.start);
    line.againSkip = line.held.size();
    line.againLeft = line.before - line.held.size();
  }
  while (line.againLeft > 0) {
    const std::size_t count = ReadAgainAt(file, line.againAt);
    line.againAt += static_cast<std::int64_t>(count);
    char* bytes = file.againBuffer.get();
    std::string_view piece(bytes, CompactNulBytes(bytes, count));
    const std::size_t skip = std::min<std::uint64_t>(line.againSkip, piece.size());
    line.againSkip -= skip;
    piece.remove_prefix(skip);
    piece = piece.substr(0, std::min<std::uint64_t>(line.againLeft, piece.size()));
    line.againLeft -= piece.size();
    if (!piece.empty()) return piece;
  }
  return {};
}

// A text the blocks can be searched for as it stands: no byte in it changes
// where lines end or is dropped, so an occurrence in the bytes lies in one line.
bool SearchableInBlocks(std::string_view text) {
  if (text.empty() || text.size() > kLongestBlockText) return false;
  return std::none_of(text.begin(), text.end(), [](char c) {
    return c == 0 || c == kLineFeed || c == kCarriageReturn || c == kEndOfText;
  });
}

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
#if VEXA_READ_AHEAD
  if (file.readAhead) {
    const ReadAhead::Slot& slot = ReadAhead::SlotOf(*file.ahead, file.ahead->held);
    const std::size_t start = file.carried;  // the block's first byte
    if (slot.searchedFor && start + slot.size == filled && *slot.searchedFor == text &&
        (slot.first == kNowhere || start + slot.first >= from)) {
      if (slot.first != kNowhere) inBlock = {data + start + slot.first, false};
      if (from >= start) return inBlock;
      // An occurrence that begins in front of the block runs into it.
      if (last != kNowhere) last = std::min(last, start - 1);
      end = std::min(end, start + size - 1);
    }
  }
#endif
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

// FindLine for a text searchable in the blocks. The search keeps the line it is
// in (the current line): where its bytes in the buffer start, how many of its
// bytes came before them (the first of those are held), and where it starts in
// the file. Each block is searched for the text and for NULs and Ctrl-Zs in one
// pass; a block with those is made clean from the first of them on.
bool FindLineInBlocks(InputFile& file, std::string_view text, std::size_t& position) {
  Line& line = file.line;
  const std::size_t size = text.size();
#if VEXA_READ_AHEAD
  if (file.readAhead) SearchAheadFor(file, text);
#endif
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

[[noreturn]] void RefuseWithoutFile(const char* what) {
  Refuse(std::string("cannot ") + what + ": no input file is open");
}

}  // namespace

void UseInputFileRead(InputFileRead read) {
  readCall = read;
}

void UseInputFileReadAt([[maybe_unused]] InputFileReadAt readAt) {
#if VEXA_READ_AHEAD
  readAtCall = readAt;
#endif
}

void OpenInputFile(std::string_view name) {
  CloseFile();
  InputFile& file = TheInputFile();
  const std::string fileName(name);
  const int descriptor = OpenReadable(fileName);
  if (descriptor < 0) RefuseOpen(fileName, std::strerror(errno));
  struct stat status {};
  const bool known = fstat(descriptor, &status) == 0;
  if (known && S_ISDIR(status.st_mode)) {
    close(descriptor);
    RefuseOpen(fileName, std::strerror(EISDIR));
  }
  file.base = kCarryBytes;
  file.descriptor = descriptor;
  file.name = fileName;
  file.seekable = known && S_ISREG(status.st_mode);
#if VEXA_READ_AHEAD
  // Read ahead: a regular file big enough to pay for the threads (any, with a read
  // call set for the read-ahead), unless a read call is set for reading it in order.
  file.readAhead = file.seekable && readCall == nullptr &&
                   (status.st_size >= kReadAheadFrom || readAtCall != nullptr) &&
                   StartReadAhead(file);
  // Until the first block is taken, the reader holds the slot of block -1.
  if (file.readAhead) file.block = ReadAhead::SlotOf(*file.ahead, -1).buffer.block;
  if (!file.readAhead)
#endif
  {
    file.buffer.Allocate();
    file.block = file.buffer.block;
  }
  // Reading a disk file never waits for long; anything else may wait for ever.
  file.mayBlock = !known || !(S_ISREG(status.st_mode) || S_ISBLK(status.st_mode));
  file.next = 0;
  file.filled = 0;
  file.clean = 0;
  file.endOfData = false;
  file.skipLineFeed = false;
  file.rawRead = 0;
  file.carried = 0;
  file.blockAt = 0;
  file.compactedFrom = kNowhere;
  file.carriedPlace = FilePlace{};
  file.line = Line{};
  Data(file)[0] = kCarriageReturn;
}

std::string_view ReadFileLine() {
  InputFile& file = TheInputFile();
  if (file.descriptor < 0) RefuseWithoutFile("read a line");
  SkipRestOfLine(file);
  if (!AtLineStart(file)) Refuse("cannot read " + file.name + ": already at its end");
  BeginLineHere(file);
  std::string_view piece = PieceInBuffer(file);
  if (!file.line.reading) return piece;  // the line lay in the buffer
  file.longLine.assign(piece);
  while (!(piece = PieceInBuffer(file)).empty()) file.longLine.append(piece);
  return file.longLine;
}

bool FindLine(std::string_view text, std::size_t& position) {
  InputFile& file = TheInputFile();
  if (file.descriptor < 0) RefuseWithoutFile("search");
  SkipRestOfLine(file);
  if (SearchableInBlocks(text)) return FindLineInBlocks(file, text, position);
  return FindLineLineByLine(file, text, position);
}

std::string_view ReadLinePiece() {
  InputFile& file = TheInputFile();
  Line& line = file.line;
  if (!line.reading) return {};
  switch (line.stage) {
    case Stage::kHeld:
      line.stage = line.whole ? Stage::kDone : Stage::kAgain;
      if (line.whole) line.reading = false;
      if (!line.held.empty()) return line.held;
      if (line.whole) return {};
      [[fallthrough]];
    case Stage::kAgain:
      if (line.before > line.held.size()) {
        const std::string_view piece = PieceReadAgain(file);
        if (!piece.empty()) return piece;
      }
      line.stage = Stage::kInBuffer;
      file.next = line.first;
      [[fallthrough]];
    case Stage::kInBuffer:
      return PieceInBuffer(file);
    case Stage::kDone:
      break;
  }
  return {};
}

bool EndOfFile() {
  InputFile& file = TheInputFile();
  if (file.descriptor < 0) return true;
  SkipRestOfLine(file);
  return !AtLineStart(file);
}

void CloseFile() {
  InputFile& file = TheInputFile();
  if (file.descriptor < 0) return;
#if VEXA_READ_AHEAD
  if (file.readAhead) StopReaders(*file.ahead);
  file.readAhead = false;
#endif
  close(file.descriptor);
  file.descriptor = -1;
  file.next = 0;
  file.filled = 0;
  file.line = Line{};
  // Give back what a very long line took.
  std::string().swap(file.longLine);
  file.againBuffer.reset();
}

}  // namespace vexa
