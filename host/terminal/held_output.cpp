#include "host/terminal/held_output.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace vexa {
namespace {

constexpr int kStreams[] = {STDOUT_FILENO, STDERR_FILENO};

// Whether `descriptor` is this process's controlling terminal (the one the
// terminal session opens as /dev/tty, whose own device number is /dev/tty's).
bool IsControllingTerminal(int descriptor) {
  pid_t session = 0;
  return isatty(descriptor) == 1 && ioctl(descriptor, TIOCGSID, &session) == 0 &&
         session == getsid(0);
}

// Copies what `memory` holds to `to`, as far as `to` takes it.
void WriteHeld(int memory, int to) {
  char buffer[4096];
  off_t at = 0;
  for (;;) {
    const ssize_t got = pread(memory, buffer, sizeof buffer, at);
    if (got <= 0) return;
    at += got;
    for (ssize_t done = 0; done < got;) {
      const ssize_t wrote = write(to, buffer + done, static_cast<std::size_t>(got - done));
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) return;  // the terminal is gone
      done += wrote;
    }
  }
}

}  // namespace

void HeldOutput::Hold() {
  if (held_) return;
  std::fflush(stdout);
  std::fflush(stderr);
  for (std::size_t i = 0; i < streams_.size(); ++i) {
    const int stream = kStreams[i];
    if (!IsControllingTerminal(stream)) continue;
    const int memory = memfd_create("vexa-held-output", MFD_CLOEXEC);
    if (memory < 0) continue;
    const int saved = fcntl(stream, F_DUPFD_CLOEXEC, 3);
    if (saved < 0 || dup2(memory, stream) < 0) {
      if (saved >= 0) close(saved);
      close(memory);
      continue;
    }
    streams_[i] = {saved, memory};
  }
  held_ = true;
}

void HeldOutput::Release() noexcept {
  if (!held_) return;
  std::fflush(stdout);
  std::fflush(stderr);
  for (std::size_t i = 0; i < streams_.size(); ++i) {
    Stream& held = streams_[i];
    if (held.saved < 0) continue;
    dup2(held.saved, kStreams[i]);
    close(held.saved);
    WriteHeld(held.memory, kStreams[i]);
    close(held.memory);
    held = {};
  }
  held_ = false;
}

}  // namespace vexa
