#include "host/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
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

InputFileRead readCall = nullptr;      // nullptr: read(2)
InputFileReadAt readAtCall = nullptr;  // nullptr: pread(2), and the platform's read-ahead
ReadAheadWay forcedWay;                // with readAtCall: how every regular file is read ahead

ReadResult Failed(int error) {
  return ReadResult{.size = 0, .failure = std::strerror(error)};
}

class PosixFileSource final : public FileSource {
 public:
  PosixFileSource(int descriptor, FileKind kind, std::int64_t size)
      : descriptor_(descriptor), kind_(kind), size_(size) {}
  ~PosixFileSource() override { close(descriptor_); }
  PosixFileSource(const PosixFileSource&) = delete;
  PosixFileSource& operator=(const PosixFileSource&) = delete;

  FileKind Kind() const override { return kind_; }
  std::int64_t Size() const override { return size_; }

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
        const ProgramsRead waiting;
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
        const ProgramsRead waiting;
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

void UseInputFileRead(InputFileRead read) {
  readCall = read;
}

void UseInputFileReadAt(InputFileReadAt readAt, ReadAheadWay way) {
  readAtCall = readAt;
  forcedWay = way;
}

}  // namespace vexa
