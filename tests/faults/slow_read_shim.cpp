// Preloaded into vexwin by the fault table (LD_PRELOAD): one read of lum.dat
// waits as a read of a network or FUSE mount can, where a signal cuts the wait
// short as such a mount's read returns EINTR. The first read(2) or pread(2) of a
// file named lum.dat whose bytes reach offset SLOW_READ_AT sleeps
// SLOW_READ_SECONDS (3 unless set) before it reads; a signal that interrupts the
// sleep ends the read with EINTR instead. SLOW_READ_MARK.begun is made when the
// sleep begins, SLOW_READ_MARK.done when the read it held returns, .cut when a
// signal cut it short.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<bool> slowReadTaken{false};

void Mark(const char* what) {
  const char* mark = std::getenv("SLOW_READ_MARK");
  if (mark == nullptr) return;
  char name[4096];
  std::snprintf(name, sizeof name, "%s.%s", mark, what);
  const int made = open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (made >= 0) close(made);
}

bool IsTheDataFile(int descriptor) {
  char link[64];
  char path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
  const ssize_t length = readlink(link, path, sizeof path - 1);
  if (length < 8) return false;
  path[length] = '\0';
  return std::strcmp(path + length - 8, "/lum.dat") == 0;
}

// Whether this read, of `size` bytes from `at`, is the slow one; if so sleeps,
// and returns -1 (errno EINTR) when a signal cut the sleep short, else 0.
int Slow(int descriptor, size_t size, off_t at) {
  const char* from = std::getenv("SLOW_READ_AT");
  if (from == nullptr || at < 0) return 0;
  const off_t slowAt = static_cast<off_t>(std::atoll(from));
  if (!(at <= slowAt && slowAt < at + static_cast<off_t>(size)) || !IsTheDataFile(descriptor)) {
    return 0;
  }
  if (slowReadTaken.exchange(true)) return 0;
  const char* seconds = std::getenv("SLOW_READ_SECONDS");
  const timespec wait{.tv_sec = seconds != nullptr ? std::atoi(seconds) : 3, .tv_nsec = 0};
  Mark("begun");
  if (nanosleep(&wait, nullptr) != 0) {
    Mark("cut");
    errno = EINTR;
    return -1;
  }
  return 1;
}

}  // namespace

extern "C" ssize_t pread64(int descriptor, void* buffer, size_t size, off_t at) {
  using Call = ssize_t (*)(int, void*, size_t, off_t);
  static const auto real = reinterpret_cast<Call>(dlsym(RTLD_NEXT, "pread64"));
  const int slow = Slow(descriptor, size, at);
  if (slow < 0) return -1;
  const ssize_t count = real(descriptor, buffer, size, at);
  if (slow > 0) Mark("done");
  return count;
}

extern "C" ssize_t pread(int descriptor, void* buffer, size_t size, off_t at) {
  return pread64(descriptor, buffer, size, at);
}

extern "C" ssize_t read(int descriptor, void* buffer, size_t size) {
  using Call = ssize_t (*)(int, void*, size_t);
  static const auto real = reinterpret_cast<Call>(dlsym(RTLD_NEXT, "read"));
  const int slow = std::getenv("SLOW_READ_AT") == nullptr
                       ? 0
                       : Slow(descriptor, size, lseek(descriptor, 0, SEEK_CUR));
  if (slow < 0) return -1;
  const ssize_t count = real(descriptor, buffer, size);
  if (slow > 0) Mark("done");
  return count;
}
