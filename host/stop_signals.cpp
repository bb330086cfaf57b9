/*
 * Turns stop signals into a recorded request plus a byte in a pipe, and in the end lets the
 * process die by the signal. HoldClosedStandardStreams must run before CatchStopSignals, whose
 * pipe could otherwise take a standard stream's number. CatchStopSignals makes the pipe before it
 * installs RecordStop, which writes to it.
 */
#include "host/stop_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <initializer_list>

#include "machine/stop.h"

namespace vexa {
namespace {

int wakePipe[2] = {-1, -1};

extern "C" void RecordStop(int signal) {
  // The handler can run between a failed call and the reading of its errno, so errno is put back
  // at the end.
  const int savedErrno = errno;
  // Recorded before the byte is written, so that whoever the pipe wakes already finds the stop.
  RequestStop(signal);
  if (wakePipe[1] >= 0) {
    const char byte = 0;
    // The pipe does not block. If it is full the byte is lost harmlessly, as the pipe is readable
    // already.
    [[maybe_unused]] const ssize_t written = write(wakePipe[1], &byte, 1);
  }
  errno = savedErrno;
}

// Caught only so that the write that went past the limit fails instead.
extern "C" void IgnoreFileSizeLimit(int) {}

}  // namespace

void HoldClosedStandardStreams() {
  for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(stream, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is the closed stream's, as the ones below it are open.
    const int held = open("/dev/null", O_RDONLY);
    if (held >= 0 && held != stream) {
      dup2(held, stream);
      close(held);
    }
  }
}

void CatchStopSignals() {
  // A second call keeps the existing pipe.
  if (wakePipe[0] < 0 && pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    wakePipe[0] = wakePipe[1] = -1;
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);

  struct sigaction fileSize {};
  fileSize.sa_handler = IgnoreFileSizeLimit;
  sigemptyset(&fileSize.sa_mask);
  fileSize.sa_flags = SA_RESTART;
  sigaction(SIGXFSZ, &fileSize, nullptr);

  struct sigaction record {};
  record.sa_handler = RecordStop;
  sigemptyset(&record.sa_mask);
  record.sa_flags = 0;  // no SA_RESTART: interrupted calls come back to their stop check
  for (const int signal : kStopSignals) {
    struct sigaction previous {};
    if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    sigaction(signal, &record, nullptr);
  }
}

int StopSignalDescriptor() {
  return wakePipe[0];
}

void EndBySignal(int signal) {
  rlimit core{};
  if (getrlimit(RLIMIT_CORE, &core) == 0) {
    core.rlim_cur = 0;
    setrlimit(RLIMIT_CORE, &core);
  }
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(signal, &standard, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  // A blocked signal would only stay pending after raise.
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
}

int WriteAllUnlessStopped(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(descriptor, bytes.data(), bytes.size());
    if (written >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (errno != EINTR && errno != EAGAIN) return errno;
    if (StopSignal() != 0) return 0;
    if (errno == EAGAIN) {
      pollfd wanted{.fd = descriptor, .events = POLLOUT, .revents = 0};
      // The wait is bounded, so a stop arriving just after the check above is still noticed within
      // one slice.
      poll(&wanted, 1, kWaitSliceMs);
    }
  }
  return 0;
}

}  // namespace vexa
