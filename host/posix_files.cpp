#include "host/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "machine/platform_link.h"
#include "machine/stop.h"

namespace vexa {
namespace {

#if !defined(__EMSCRIPTEN__)
// The thread that opens the files (the program's) while it waits in a read of
// one, and the signal that cuts such a read short (caught by a handler that does
// nothing, without SA_RESTART, installed before the first read it may cut).
pthread_t programThread{};
std::atomic<bool> programThreadReads{false};
constexpr int kCutShortSignal = SIGURG;

extern "C" void ReadCutShort(int) {}

void CatchCutShortSignal() {
  static const bool caught = [] {
    struct sigaction action {};
    action.sa_handler = ReadCutShort;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    return sigaction(kCutShortSignal, &action, nullptr) == 0;
  }();
  (void)caught;
}

// Marks a read on the program's thread for the time it waits.
class ProgramsRead {
 public:
  ProgramsRead() : mine_(pthread_equal(pthread_self(), programThread) != 0) {
    if (mine_) programThreadReads.store(true, std::memory_order_release);
  }
  ~ProgramsRead() {
    if (mine_) programThreadReads.store(false, std::memory_order_release);
  }
  ProgramsRead(const ProgramsRead&) = delete;
  ProgramsRead& operator=(const ProgramsRead&) = delete;

 private:
  bool mine_;
};
#else
struct ProgramsRead {};
void CatchCutShortSignal() {}
#endif

#if !defined(__EMSCRIPTEN__)
// The mappings of the open regular files, for the handler of SIGBUS: a file cut
// short while it is mapped faults where its pages are gone, and zero pages are
// mapped over the rest of its mapping there, so that the reader, which takes no
// NUL from a mapping, reads on from the file and sees its new end. A fault
// anywhere else is handled as it was before the handler came.
constexpr int kMostMappings = 16;
struct MappedRange {
  std::atomic<std::uintptr_t> start{0};
  std::atomic<std::size_t> length{0};
};
MappedRange mappedRanges[kMostMappings];
struct sigaction busActionBefore {};
std::uintptr_t pageSize = 4096;

extern "C" void MappedFileCutShort(int signal, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (MappedRange& range : mappedRanges) {
    const std::uintptr_t start = range.start.load(std::memory_order_acquire);
    const std::size_t length = range.length.load(std::memory_order_acquire);
    if (start == 0 || address < start || address - start >= length) continue;
    const std::uintptr_t page = address & ~(pageSize - 1);
    if (mmap(reinterpret_cast<void*>(page), start + length - page, PROT_READ,
             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
      return;
    }
  }
  if ((busActionBefore.sa_flags & SA_SIGINFO) != 0 && busActionBefore.sa_sigaction != nullptr) {
    busActionBefore.sa_sigaction(signal, info, context);
  } else if (busActionBefore.sa_handler != SIG_DFL && busActionBefore.sa_handler != SIG_IGN) {
    busActionBefore.sa_handler(signal);
  } else {
    // The default action: once the fault comes again, or at once for a signal
    // that was sent.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(SIGBUS, &fallback, nullptr);
    if (info->si_code <= 0) raise(signal);
  }
}

bool CatchMappedFileCutShort() {
  static const bool caught = [] {
    pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = MappedFileCutShort;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    return sigaction(SIGBUS, &action, &busActionBefore) == 0;
  }();
  return caught;
}

// A regular file at least this big is mapped: one block is read before any is
// passed over in the mapping, and the last one is read as it is.
constexpr std::int64_t kMapFrom = 4 * static_cast<std::int64_t>(kFileBlockBytes);
// The pages looked at are let go of this much at a time (the size of the pieces
// the kernel maps a file's large folios in), so that the mapping adds no more
// than a few such pieces to the process's resident memory.
constexpr std::size_t kLetGoStep = 2 * 1024 * 1024;

// A regular file's bytes mapped where they lie, read-only.
class FileMapping {
 public:
  FileMapping(int descriptor, std::int64_t size) {
    if (size < kMapFrom || !CatchMappedFileCutShort()) return;
    const auto length = static_cast<std::size_t>(size);
    void* bytes = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, descriptor, 0);
    if (bytes == MAP_FAILED) return;
    for (MappedRange& range : mappedRanges) {
      std::uintptr_t free = 0;
      if (range.start.compare_exchange_strong(free, reinterpret_cast<std::uintptr_t>(bytes),
                                              std::memory_order_acq_rel)) {
        range.length.store((length + pageSize - 1) & ~(pageSize - 1), std::memory_order_release);
        range_ = &range;
        break;
      }
    }
    if (range_ == nullptr) {
      munmap(bytes, length);
      return;
    }
    // Read ahead from the disk as a scan in order would be.
    madvise(bytes, length, MADV_SEQUENTIAL);
    bytes_ = static_cast<char*>(bytes);
    size_ = length;
  }
  ~FileMapping() {
    if (bytes_ == nullptr) return;
    range_->start.store(0, std::memory_order_release);
    munmap(bytes_, size_);
  }
  FileMapping(const FileMapping&) = delete;
  FileMapping& operator=(const FileMapping&) = delete;

  std::string_view Bytes() const { return {bytes_, size_}; }

  bool Passed(std::int64_t from, std::int64_t to) {
    if (bytes_ == nullptr || to <= 0 || from < 0) return true;
    const std::size_t passed = std::min(static_cast<std::size_t>(to), size_);
    bool pays = true;
    if (faults_ < 0 || passed < lastPassed_ || passed > lastPassed_ + 2 * kFileBlockBytes) {
      // The first pass, or one after the reader read blocks itself: the faults are
      // counted from here.
      faults_ = MinorFaultsOfThisThread();
      countedFrom_ = passed;
    } else if (passed >= countedFrom_ + kFaultsCountedOver) {
      const long faults = MinorFaultsOfThisThread();
      pays = (faults - faults_) * static_cast<long>(kFaultsPerMostFaults) <=
             static_cast<long>(passed - countedFrom_);
      faults_ = faults;
      countedFrom_ = passed;
    }
    lastPassed_ = passed;
    // Whole pieces of kLetGoStep from the first that may still be mapped; the
    // piece `to` is in stays until a later call.
    const std::size_t low =
        std::min(mappedFrom_, static_cast<std::size_t>(from) & ~(kLetGoStep - 1));
    const std::size_t high = passed & ~(kLetGoStep - 1);
    if (high > low) {
      madvise(bytes_ + low, high - low, MADV_DONTNEED);
      mappedFrom_ = high;
    } else {
      mappedFrom_ = low;
    }
    return pays;
  }

 private:
  // A mapping pays where the kernel maps the file's pages a big piece a fault,
  // as it does where the page cache holds the file in large folios (a file read
  // from the disk in order): then scanning the mapping costs less than copying
  // the bytes out. Where it maps them a few pages a fault (a file written a
  // little at a time, its pages cached as they were written: 64 KiB a fault), the
  // faults cost more than the copy; so they do where it holds a mix (a file read
  // back soon after it was written: about 145 KiB a fault, 1.07-1.28 x the time
  // of reading on two processors). The faults of the passes are counted over
  // every 2 MiB of them: where in those the pages came fewer than
  // kFaultsPerMostFaults bytes a fault, the mapping does not pay there. Each
  // stretch is judged on its own, as one file may hold both: the kernel caches
  // the start of a file read in order in small folios and grows them as its
  // read-ahead grows.
  static constexpr std::size_t kFaultsCountedOver = 2 * 1024 * 1024;
  static constexpr std::size_t kFaultsPerMostFaults = 512 * 1024;

  static long MinorFaultsOfThisThread() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
  }

  char* bytes_ = nullptr;
  std::size_t size_ = 0;
  MappedRange* range_ = nullptr;
  std::size_t mappedFrom_ = 0;   // the pages before it were let go of
  std::size_t lastPassed_ = 0;   // what the last pass passed
  std::size_t countedFrom_ = 0;  // the faults are counted from this much passed
  long faults_ = -1;             // the thread's faults then; -1: not yet
};
#else
class FileMapping {
 public:
  FileMapping(int, std::int64_t) {}
  std::string_view Bytes() const { return {}; }
  bool Passed(std::int64_t, std::int64_t) { return true; }
};
#endif

bool mapFiles = true;
InputFileRead readCall = nullptr;      // nullptr: read(2)
InputFileReadAt readAtCall = nullptr;  // nullptr: pread(2), and the platform's read-ahead
ReadAheadWay forcedWay;                // with readAtCall: how every regular file is read ahead

ReadResult Failed(int error) {
  return ReadResult{.size = 0, .failure = std::strerror(error)};
}

class PosixFileSource final : public FileSource {
 public:
  PosixFileSource(int descriptor, FileKind kind, std::int64_t size)
      : descriptor_(descriptor),
        kind_(kind),
        size_(size),
        mapping_(descriptor,
                 kind == FileKind::kRegular && mapFiles && readCall == nullptr ? size : 0) {}
  ~PosixFileSource() override { close(descriptor_); }
  PosixFileSource(const PosixFileSource&) = delete;
  PosixFileSource& operator=(const PosixFileSource&) = delete;

  FileKind Kind() const override { return kind_; }
  std::int64_t Size() const override { return size_; }
  std::string_view Mapped() override { return mapping_.Bytes(); }
  bool PassedMapped(std::int64_t from, std::int64_t to) override {
    return mapping_.Passed(from, to);
  }

  ReadResult Read(char* into, std::size_t room) override {
    for (;;) {
      CheckStop();
      if (kind_ == FileKind::kStream) {
        pollfd wanted{.fd = descriptor_, .events = POLLIN, .revents = 0};
        const int ready = poll(&wanted, 1, kWaitSliceMs);
        if (ready < 0 && errno != EINTR) return Failed(errno);
        if (ready <= 0) continue;
      }
      std::ptrdiff_t count = 0;
      {
        [[maybe_unused]] const ProgramsRead waiting;
        count =
            readCall != nullptr ? readCall(descriptor_, into, room) : read(descriptor_, into, room);
      }
      if (count >= 0) return ReadResult{.size = static_cast<std::size_t>(count), .failure = {}};
      if (errno != EINTR && errno != EAGAIN) return Failed(errno);
    }
  }

  ReadResult ReadAt(char* into, std::size_t room, std::int64_t at) override {
    for (;;) {
      std::ptrdiff_t count = 0;
      {
        [[maybe_unused]] const ProgramsRead waiting;
        count = readAtCall != nullptr ? readAtCall(descriptor_, into, room, at)
                : readCall != nullptr ? ReadAtThroughReadCall(into, room, at)
                                      : pread(descriptor_, into, room, at);
      }
      if (count >= 0) return ReadResult{.size = static_cast<std::size_t>(count), .failure = {}};
      if (errno == EINTR) return ReadResult{.size = 0, .failure = {}, .interrupted = true};
      if (errno != EAGAIN) return Failed(errno);
    }
  }

 private:
  // With a read call set, a line read again is read through it too: from `at`,
  // then back to where the reading in order goes on. No file is read ahead then,
  // so nothing else moves the file's position meanwhile.
  std::ptrdiff_t ReadAtThroughReadCall(char* into, std::size_t room, std::int64_t at) {
    const off_t place = lseek(descriptor_, 0, SEEK_CUR);
    if (place < 0 || lseek(descriptor_, at, SEEK_SET) < 0) return -1;
    const std::ptrdiff_t count = readCall(descriptor_, into, room);
    const int error = errno;
    if (lseek(descriptor_, place, SEEK_SET) < 0) return -1;
    errno = error;
    return count;
  }

  int descriptor_;
  FileKind kind_;
  std::int64_t size_;
  FileMapping mapping_;
};

class PosixFileSystem final : public FileSystem {
 public:
  PosixFileSystem(ReadAheadStarter readAhead, MissingFileWords missing)
      : readAhead_(readAhead), missing_(missing) {}

  std::unique_ptr<FileSource> Open(const std::string& name, OpenFailure& failure) override {
#if !defined(__EMSCRIPTEN__)
    programThread = pthread_self();
#endif
    CatchCutShortSignal();
    int descriptor = -1;
    for (;;) {
      descriptor = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
      if (descriptor >= 0 || errno != EINTR) break;
      CheckStop();
    }
    if (descriptor < 0) {
      failure.missing = errno == ENOENT;
      failure.why = failure.missing && missing_ != nullptr ? missing_(name) : std::strerror(errno);
      return nullptr;
    }
    struct stat status {};
    const bool known = fstat(descriptor, &status) == 0;
    if (known && S_ISDIR(status.st_mode)) {
      close(descriptor);
      failure.why = std::strerror(EISDIR);
      return nullptr;
    }
    // Reading a disk file never waits for long; anything else may wait for ever.
    FileKind kind = FileKind::kStream;
    if (known && S_ISREG(status.st_mode)) kind = FileKind::kRegular;
    if (known && S_ISBLK(status.st_mode)) kind = FileKind::kDevice;
    const std::int64_t size = kind == FileKind::kRegular ? status.st_size : -1;
    return std::make_unique<PosixFileSource>(descriptor, kind, size);
  }

  std::vector<std::string> Names() override {
    std::vector<std::string> names;
    DIR* directory = opendir(".");
    if (directory == nullptr) return names;
    while (const dirent* entry = readdir(directory)) names.emplace_back(entry->d_name);
    closedir(directory);
    return names;
  }

  // A regular file, where the read-ahead says it pays (any, the way the tests
  // set, with a read call set for the read-ahead), unless a read call is set for
  // reading it in order.
  std::unique_ptr<BlocksAhead> ReadAhead(std::shared_ptr<FileSource> source) override {
    if (readAhead_ == nullptr || readCall != nullptr || source->Kind() != FileKind::kRegular) {
      return nullptr;
    }
    return readAhead_(std::move(source), readAtCall != nullptr ? forcedWay : ReadAheadWay{});
  }

 private:
  ReadAheadStarter readAhead_;
  MissingFileWords missing_;
};

}  // namespace

std::string MissingOnTheDesktop(const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path path(name);
  std::error_code error;
  const fs::path folder = fs::absolute(path, error).lexically_normal().parent_path();
  std::string words = std::strerror(ENOENT);
  if (error || folder.empty()) return words;
  words += " in " + folder.string();
  if (!path.has_parent_path())
    words += " (start the program in the folder that holds " + name + ")";
  return words;
}

std::unique_ptr<FileSystem> MakePosixFileSystem(ReadAheadStarter readAhead,
                                                MissingFileWords missing) {
  return std::make_unique<PosixFileSystem>(readAhead, missing);
}

void CutProgramsFileReadShort() noexcept {
#if !defined(__EMSCRIPTEN__)
  if (programThreadReads.load(std::memory_order_acquire)) {
    pthread_kill(programThread, kCutShortSignal);
  }
#endif
}

void MapRegularFiles(bool map) {
  mapFiles = map;
}

void UseInputFileRead(InputFileRead read) {
  readCall = read;
}

void UseInputFileReadAt(InputFileReadAt readAt, ReadAheadWay way) {
  readAtCall = readAt;
  forcedWay = way;
}

}  // namespace vexa
