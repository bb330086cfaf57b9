/*
 * Turns three signals into flags the host collects when it next looks. The handler sets its flag
 * before writing to the non-blocking pipe, so whoever wakes on the pipe finds the flag set.
 * Dispositions found at catch time are kept for release.
 */
#include "host/terminal/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

namespace vexa {
namespace {

constexpr int kSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};

// Lock-free, so that the handlers may set them and the host take them at once.
std::atomic<bool> suspendCame{false};
std::atomic<bool> resumedCame{false};
std::atomic<bool> resizedCame{false};
static_assert(std::atomic<bool>::is_always_lock_free);
int wakePipe[2] = {-1, -1};
struct sigaction previous[3];
bool caught = false;

extern "C" void RecordTerminalSignal(int signal) {
  // write may change errno, which the interrupted code may be about to read.
  const int savedErrno = errno;
  if (signal == SIGTSTP) suspendCame.store(true);
  if (signal == SIGCONT) resumedCame.store(true);
  if (signal == SIGWINCH) resizedCame.store(true);
  // A full pipe fails the write harmlessly: the bytes already there keep it readable.
  if (wakePipe[1] >= 0) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = write(wakePipe[1], &byte, 1);
  }
  errno = savedErrno;
}

void Install(int signal) {
  struct sigaction record {};
  record.sa_handler = RecordTerminalSignal;
  sigemptyset(&record.sa_mask);
  record.sa_flags = 0;
  sigaction(signal, &record, nullptr);
}

}  // namespace

void CatchTerminalSignals() {
  if (caught) return;
  // Release leaves the pipe open, so a later catch reuses it.
  if (wakePipe[0] < 0 && pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    wakePipe[0] = wakePipe[1] = -1;
  }
  for (std::size_t i = 0; i < 3; ++i) {
    sigaction(kSignals[i], nullptr, &previous[i]);
    if (kSignals[i] == SIGTSTP && previous[i].sa_handler == SIG_IGN) continue;
    Install(kSignals[i]);
  }
  caught = true;
}

void ReleaseTerminalSignals() {
  if (!caught) return;
  for (std::size_t i = 0; i < 3; ++i) sigaction(kSignals[i], &previous[i], nullptr);
  caught = false;
}

int TerminalSignalDescriptor() {
  return wakePipe[0];
}

TerminalSignals TakeTerminalSignals() {
  // Emptied before the flags are taken: a signal landing in between leaves its byte or its flag
  // for next time. The other order could swallow the byte and leave a flag with no wake-up.
  char drain[64];
  while (wakePipe[0] >= 0 && read(wakePipe[0], drain, sizeof drain) > 0) {
  }
  TerminalSignals came;
  came.suspend = suspendCame.exchange(false);
  came.resumed = resumedCame.exchange(false);
  came.resized = resizedCame.exchange(false);
  return came;
}

void StopAsSuspended() {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  struct sigaction ours {};
  sigaction(SIGTSTP, &standard, &ours);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, SIGTSTP);
  sigset_t before;
  // Were SIGTSTP blocked, raise would only leave it pending and the process would run on.
  sigprocmask(SIG_UNBLOCK, &only, &before);
  raise(SIGTSTP);  // stops here until SIGCONT
  sigprocmask(SIG_SETMASK, &before, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
}

}  // namespace vexa
