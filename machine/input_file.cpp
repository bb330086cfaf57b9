// Input file 1: a text file read line by line through one reused buffer, so a
// file of any size is read in constant memory (apart from a line longer than
// the buffer, which is assembled in a reused string).
//
// Line rules: a carriage return ends a line and a line feed right after it is
// skipped; any other line feed stays in the line, and so does a carriage return
// right after such a line feed. NUL bytes are dropped as if they were not in the
// file. The file ends at its physical end or at the first Ctrl-Z.
//
// Reading never blocks beyond a stop (stop.h): the file is opened without waiting
// (a FIFO with no writer opens at once), a file that can keep the reader waiting
// (a pipe, a FIFO, a terminal) is waited on in short slices, and every read and
// every slice is a stop check (ReadBlock).
#include "machine/input_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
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

// Small enough to stay in the processor's cache: the kernel copies the file into
// it about twice as fast as into a buffer of a few hundred KiB.
constexpr std::size_t kBufferBytes = 64 * 1024;
constexpr char kCarriageReturn = 13;
constexpr char kLineFeed = 10;
constexpr char kEndOfText = 26;  // Ctrl-Z
// How long one wait for a file that keeps the reader waiting lasts before the next
// stop check.
constexpr int kWaitSliceMs = 20;

// Room behind the data: a carriage return that stops the scan of the buffer, and
// the rest of the last sixteen bytes that scan reads.
constexpr std::size_t kBufferSlack = 16;

struct InputFile {
  int descriptor = -1;
  bool mayBlock = false;           // a pipe, FIFO, terminal...: wait until it has data
  std::string name;                // as the program gave it, for messages
  std::unique_ptr<char[]> buffer;  // kBufferBytes of data, then kBufferSlack
  // The unread bytes are buffer[next, filled). While next < filled, buffer[next]
  // starts a line: a line feed after a line's carriage return is skipped at once,
  // or at the next refill when the carriage return was the buffer's last byte.
  std::size_t next = 0;
  std::size_t filled = 0;
  bool noMoreData = false;    // physical end or Ctrl-Z reached: nothing left to read(2)
  bool skipLineFeed = false;  // the last line's carriage return ended the buffer
  std::string longLine;       // a line that crossed a buffer refill
};

// At namespace scope rather than inside TheInputFile, so that the read of every
// line goes without the check a function's static takes.
InputFile theInputFile;

InputFile& TheInputFile() {
  return theInputFile;
}

InputFileRead readCall = nullptr;  // nullptr: read(2)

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

// Waits up to one slice for a file that may keep the reader waiting to have data
// (or its end); false when the slice ran out first.
bool WaitReadable(const InputFile& file) {
  pollfd wanted{.fd = file.descriptor, .events = POLLIN, .revents = 0};
  const int ready = poll(&wanted, 1, kWaitSliceMs);
  if (ready < 0 && errno != EINTR) {
    Refuse("cannot read " + file.name + ": " + std::strerror(errno));
  }
  return ready > 0;
}

// The next bytes of the file into `buffer`, as one read(2) gives them: 0 at the
// end of the file. Every read of the file comes here, and every one is a stop
// check, so a stop is seen once a block however the blocks are used: while an
// endless file is read, while a search finds nothing, while a file that keeps the
// reader waiting gives nothing. An interrupted or not yet possible read is tried
// again; any other failure is refused.
std::size_t ReadBlock(InputFile& file, char* buffer, std::size_t size) {
  for (;;) {
    CheckStop();
    if (file.mayBlock && !WaitReadable(file)) continue;
    const std::ptrdiff_t count = readCall != nullptr ? readCall(file.descriptor, buffer, size)
                                                     : read(file.descriptor, buffer, size);
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno == EINTR || errno == EAGAIN) continue;
    Refuse("cannot read " + file.name + ": " + std::strerror(errno));
  }
}

// Fills the buffer with the next bytes of the file, NULs dropped and cut at a
// Ctrl-Z. False when the file has no more bytes.
bool Refill(InputFile& file) {
  while (!file.noMoreData) {
    std::size_t size = ReadBlock(file, file.buffer.get(), kBufferBytes);
    if (size == 0) file.noMoreData = true;
    char* const data = file.buffer.get();
    const char* special = FindNulOrEndOfText(data, data + size);
    if (special != data + size) {
      const auto from = static_cast<std::size_t>(special - data);
      if (const void* stop = std::memchr(special, kEndOfText, size - from)) {
        size = static_cast<std::size_t>(static_cast<const char*>(stop) - data);
        file.noMoreData = true;
      }
      size = from + CompactNulBytes(data + from, size - from);
    }
    file.next = 0;
    file.filled = size;
    file.buffer[size] = kCarriageReturn;
    if (size > 0) return true;
  }
  return false;
}

// True when no further line can be read; otherwise leaves the buffer holding the
// first byte of the next line.
bool AtEnd(InputFile& file) {
  if (file.next < file.filled) return false;
  for (;;) {
    if (file.next == file.filled && !Refill(file)) return true;
    if (!file.skipLineFeed) return false;
    file.skipLineFeed = false;
    if (file.buffer[file.next] == kLineFeed) ++file.next;
  }
}

// The first carriage return at or after `from`: the one behind the buffer's data
// when the data holds none.
const char* FindCarriageReturn(const char* from, [[maybe_unused]] const char* dataEnd) {
#if defined(__SSE2__)
  // Sixteen bytes a step, inline: a call of memchr costs more than a short line.
  const __m128i returns = _mm_set1_epi8(kCarriageReturn);
  for (;; from += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const unsigned marks = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, returns)));
    if (marks != 0) return from + std::countr_zero(marks);
  }
#else
  return static_cast<const char*>(
      std::memchr(from, kCarriageReturn, static_cast<std::size_t>(dataEnd - from + 1)));
#endif
}

// The line ends at the carriage return at `lineEnd`.
void EndLineAt(InputFile& file, const char* lineEnd) {
  file.next = static_cast<std::size_t>(lineEnd + 1 - file.buffer.get());
  file.skipLineFeed = file.next == file.filled;
  if (!file.skipLineFeed && file.buffer[file.next] == kLineFeed) ++file.next;
}

// Any line, also one that crosses buffer refills or holds line feeds. Kept out
// of ReadFileLine (like the refusals) so that its common path stays short.
[[gnu::noinline]] std::string_view ReadLineFromAnywhere(InputFile& file) {
  file.longLine.clear();
  for (;;) {
    const char* start = file.buffer.get() + file.next;
    const char* end = file.buffer.get() + file.filled;
    // The first carriage return that does not follow a line feed of this line.
    const char* lineEnd = start;
    for (;;) {
      lineEnd = static_cast<const char*>(
          std::memchr(lineEnd, kCarriageReturn, static_cast<std::size_t>(end - lineEnd)));
      if (lineEnd == nullptr) break;
      const bool afterLineFeed = lineEnd > start
                                     ? lineEnd[-1] == kLineFeed
                                     : !file.longLine.empty() && file.longLine.back() == kLineFeed;
      if (!afterLineFeed) break;
      ++lineEnd;
    }
    if (lineEnd != nullptr) {
      EndLineAt(file, lineEnd);
      if (file.longLine.empty())
        return std::string_view(start, static_cast<std::size_t>(lineEnd - start));
      file.longLine.append(start, lineEnd);
      return file.longLine;
    }
    file.longLine.append(start, end);
    file.next = file.filled;
    if (!Refill(file)) return file.longLine;  // a last line without a terminator
  }
}

[[gnu::noinline]] void RefuseUnlessALineIsLeft(InputFile& file) {
  if (file.descriptor < 0) Refuse("cannot read a line: no input file is open");
  if (AtEnd(file)) Refuse("cannot read " + file.name + ": already at its end");
}

}  // namespace

void UseInputFileRead(InputFileRead read) {
  readCall = read;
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
  if (!file.buffer) file.buffer = std::make_unique<char[]>(kBufferBytes + kBufferSlack);
  file.descriptor = descriptor;
  // Reading a disk file never waits for long; anything else may wait for ever.
  file.mayBlock = !known || !(S_ISREG(status.st_mode) || S_ISBLK(status.st_mode));
  file.name = fileName;
  file.next = 0;
  file.filled = 0;
  file.noMoreData = false;
  file.skipLineFeed = false;
}

std::string_view ReadFileLine() {
  InputFile& file = TheInputFile();
  if (file.next == file.filled) RefuseUnlessALineIsLeft(file);
  // Most lines lie wholly in the buffer and hold no line feed before their end.
  const char* start = file.buffer.get() + file.next;
  const char* dataEnd = file.buffer.get() + file.filled;
  const char* lineEnd = FindCarriageReturn(start, dataEnd);
  if (lineEnd != dataEnd && (lineEnd == start || lineEnd[-1] != kLineFeed)) {
    EndLineAt(file, lineEnd);
    return std::string_view(start, static_cast<std::size_t>(lineEnd - start));
  }
  return ReadLineFromAnywhere(file);
}

bool EndOfFile() {
  InputFile& file = TheInputFile();
  return file.descriptor < 0 || AtEnd(file);
}

void CloseFile() {
  InputFile& file = TheInputFile();
  if (file.descriptor < 0) return;
  close(file.descriptor);
  file.descriptor = -1;
  file.next = 0;
  file.filled = 0;
  std::string().swap(file.longLine);  // give back what a very long line took
}

}  // namespace vexa
