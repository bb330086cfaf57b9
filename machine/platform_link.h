// The machine's way to the OS, as host_link.h is its way to the host: what the
// platform it runs on installs for it. The machine keeps the DOS rules of its
// devices (a file's name in any letter case, CR LF lines, Ctrl-Z, NULs, the
// search; the printer's lines and jobs); the platform brings the bytes:
//
//   the input file   a FileSystem, which opens a named file as a FileSource (read
//                    in order, read at an offset, its size and kind) and may read
//                    a file ahead of the reader on threads of its own (BlocksAhead);
//   the printer      a PrinterTarget (printer.h), set with UsePrinterTarget;
//   the time of day  a TimeOfDay, which SeedRandom seeds the random numbers from.
//
// The desktop platform (host/desktop_platform.cpp) installs the POSIX file system
// with its read-ahead, the VEXA_PRINTER target and the system clock; the page's
// (host/web/web_platform.cpp) its own. Until a platform installs them, files cannot
// be opened, printing is refused and SeedRandom seeds with 0, so the services can
// be used on their own, as the tests do with sources of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vexa {

// What kind of file a source reads, which says how the reader may use it.
enum class FileKind {
  kRegular,  // a disk file: it never keeps the reader waiting, and can be read again
  kDevice,   // a block device: it never keeps the reader waiting; read once, in order
  kStream,   // a pipe, a FIFO, a terminal, any other device: read once, in order,
             // and it may keep the reader waiting for ever
};

// What one read gave.
struct ReadResult {
  std::size_t size = 0;  // the bytes placed; 0 at the end of the file
  std::string failure;   // a read that failed: why, in the system's words; else empty
  // ReadAt only: a signal came while the read waited and nothing was placed; the
  // caller makes its stop check, or sees that it is to end, and asks again.
  bool interrupted = false;
};

// The bytes of one open file.
class FileSource {
 public:
  virtual ~FileSource() = default;

  virtual FileKind Kind() const = 0;
  // The size of a regular file as it was opened; -1 for the other kinds.
  virtual std::int64_t Size() const = 0;

  // The next bytes in file order, at most `room`: at least one, unless the file
  // has ended (0) or the read failed. Waits as long as the file keeps it waiting,
  // with a stop check (stop.h) before every read and at least every 20 ms between;
  // interrupted reads are tried again.
  virtual ReadResult Read(char* into, std::size_t room) = 0;

  // The bytes of a regular file from offset `at`, at most `room` (0 at or past
  // its end), without moving where Read goes on. Makes no stop checks and may be
  // called from several threads at once (the platform's read-ahead); needs no
  // descriptor or file position of its own. A read that a signal interrupts is
  // not tried again but comes back `interrupted`, so that a read that waits long
  // (a network file) gives way to a stop on the program's thread, and to the end
  // of the read-ahead on the platform's.
  virtual ReadResult ReadAt(char* into, std::size_t room, std::int64_t at) = 0;

  // A regular file's bytes where they lie, read-only: the whole file as it was
  // opened, mapped by the platform, or empty where there is no such view (a pipe,
  // a device, a small file, a platform without mappings). Valid while the source
  // is; only the reader's thread looks at it. Where the file was cut short after
  // it was opened, the bytes past its new end read as NULs, which the reader does
  // not take from the view: it reads such a block as it reads any other.
  virtual std::string_view Mapped() { return {}; }

  // The reader looked at the mapped bytes [from, to), or passed over them, and
  // is done with them (it may look at them again, more slowly): the platform may
  // let go of their pages. False where the platform finds that its mapping costs
  // more than reading the file would (its pages come a few at a time): the
  // reader then reads on.
  virtual bool PassedMapped(std::int64_t from, std::int64_t to) {
    (void)from;
    (void)to;
    return true;
  }
};

// The reader reads a file a block at a time into a buffer with room in front of
// the block for the bytes it carries along from the block before, and room around
// them for the searches' vector loads. A block is big enough that the reads cost
// nothing beside the copy, small enough that it is still in the processor's cache
// when it is searched.
inline constexpr std::size_t kFileBlockBytes = 256 * 1024;
inline constexpr std::size_t kNowhere = SIZE_MAX;

// Such a buffer. `block` (page-aligned) is where a block is read to.
struct BlockBuffer {
  std::unique_ptr<char[]> storage;
  char* block = nullptr;

  // Allocates it, once; what is read into it is not cleared first.
  void Allocate();
};

// A block read ahead by the platform, made ready (PrepareBlockAhead,
// block_search.h) by the thread that read it, before the reader takes it.
inline constexpr std::size_t kMostFindsAhead = 128;
struct AheadBlock {
  char* bytes = nullptr;    // the block, in a BlockBuffer
  std::size_t rawSize = 0;  // the bytes read: fewer than kFileBlockBytes where the file ends
  std::string failure;      // its read failed: why (the reader refuses it); else empty
  // Made clean: its NULs dropped from the first NUL or Ctrl-Z on (compactedFrom,
  // kNowhere for none) and cut at its first Ctrl-Z (endOfText); `size` bytes kept.
  std::size_t size = 0;
  std::size_t compactedFrom = kNowhere;
  bool endOfText = false;
  // The text it was searched for (none: not searched), and where that begins in
  // it, in order: every place when `allFound`, else the first kMostFindsAhead
  // (the text may begin again after the last of them).
  std::shared_ptr<const std::string> searchedFor;
  std::uint32_t finds[kMostFindsAhead];
  std::size_t findCount = 0;
  bool allFound = true;
  // The read-ahead ends with this block: the reader reads the blocks after it
  // itself, in order, with ReadAt (from the raw offset where this one ends).
  bool readOnInOrder = false;
};

// A file read ahead of the reader, block after block, by the platform: a big
// regular file on the desktop, on threads of the platform's. Destroying the
// object ends the read-ahead at once, waiting for no read; a thread still in one
// ends on its own after it, holding only what is its own and the source.
class BlocksAhead {
 public:
  virtual ~BlocksAhead() = default;

  // The file's next block (its first at the first call), once it is ready, with
  // the `carry` bytes at `carried` (in the block taken before, or anywhere)
  // copied into the room in front of it; the block taken before is given back.
  // Waits for it in slices, each a stop check (stop.h).
  virtual const AheadBlock& TakeNext(const char* carried, std::size_t carry) = 0;

  // The blocks made ready from now on are searched for `text` too. The reader
  // gives the same object for as long as the text is the same, so a block was
  // searched for it when its searchedFor is that object.
  virtual void SearchFor(std::shared_ptr<const std::string> text) = 0;
};

// Why a file could not be opened.
struct OpenFailure {
  bool missing = false;  // no file has that name
  std::string why;       // in the system's words ("No such file or directory")
};

// Where the input file comes from.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens the file `name` names, for reading, without waiting (a FIFO with no
  // writer opens at once); a directory is not opened. nullptr, with `failure`
  // set, when it cannot. A missing file is looked for again in other letter
  // cases among Names().
  virtual std::unique_ptr<FileSource> Open(const std::string& name, OpenFailure& failure) = 0;

  // The names of the entries of the folder a name without a folder is found in.
  virtual std::vector<std::string> Names() = 0;

  // Reads `source` (just opened) ahead of the reader, or nullptr to have it read
  // in order: the platform decides where that pays, and may end it early (a
  // block's readOnInOrder). Called once per file; the read-ahead shares the
  // source with the reader, so that a thread of its own may end after the
  // reader has closed the file.
  virtual std::unique_ptr<BlocksAhead> ReadAhead(std::shared_ptr<FileSource> source) {
    (void)source;
    return nullptr;
  }
};

// Makes `files` the input file's file system, nullptr none; closes the input file.
void InstallFileSystem(std::unique_ptr<FileSystem> files);

FileSystem& TheFileSystem();

// A number that differs from one run to the next, the time of day in the
// platform's finest unit; nullptr: none (SeedRandom seeds with 0).
using TimeOfDay = std::uint64_t (*)();
void UseTimeOfDay(TimeOfDay timeOfDay);

}  // namespace vexa
