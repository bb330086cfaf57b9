#include "host/terminal/held_output.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace vexa {
namespace {

constexpr int kStreams[] = {STDOUT_FILENO, STDERR_FILENO};

// The terminal device `descriptor` is, or 0 when it is none.
dev_t TerminalDevice(int descriptor) {
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || !S_ISCHR(status.st_mode)) return 0;
  return status.st_rdev;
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

void HeldOutput::Hold(int terminalDescriptor) {
  if (held_) return;
  const dev_t terminal = TerminalDevice(terminalDescriptor);
  if (terminal == 0) return;
  std::fflush(stdout);
  std::fflush(stderr);
  for (std::size_t i = 0; i < streams_.size(); ++i) {
    const int stream = kStreams[i];
    if (TerminalDevice(stream) != terminal) continue;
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
