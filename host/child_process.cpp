#include "host/child_process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "machine/stop.h"

namespace vexa {
namespace {

// How long a program asked to end (SIGTERM) has before it is killed.
constexpr int kEndGraceMs = 50;

// Reaps `process` if it has ended, setting its wait status. A process that is no
// child of ours (already reaped) counts as ended.
bool Reaped(pid_t process, int& status) {
  for (;;) {
    const pid_t ended = waitpid(process, &status, WNOHANG);
    if (ended == process) return true;
    if (ended == 0) return false;
    if (errno != EINTR) return true;
  }
}

// Sleeps until `process` ends, or for up to `ms` milliseconds. A process handle
// (pidfd_open(2); glibc 2.36's header for it cannot be used from C++) wakes the
// wait as the process ends; without one, the process is looked at again soon.
void WaitSliceForEnd(pid_t process, int ms) {
  const int handle = static_cast<int>(syscall(SYS_pidfd_open, process, 0));
  if (handle < 0) {
    poll(nullptr, 0, std::min(ms, 5));
    return;
  }
  pollfd ended{.fd = handle, .events = POLLIN, .revents = 0};
  poll(&ended, 1, ms);
  close(handle);
}

}  // namespace

int StartChild(const std::vector<std::string>& arguments, char* const* environment, int input,
               int errorOutput, pid_t& process) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  if (errorOutput >= 0) posix_spawn_file_actions_adddup2(&actions, errorOutput, STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaultSignals;
  sigemptyset(&defaultSignals);
  sigaddset(&defaultSignals, SIGPIPE);  // the program gets the usual SIGPIPE back
  posix_spawnattr_setsigdefault(&attributes, &defaultSignals);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  std::vector<char*> pointers;
  for (const std::string& argument : arguments)
    pointers.push_back(const_cast<char*>(argument.c_str()));
  pointers.push_back(nullptr);
  const int error =
      posix_spawnp(&process, pointers[0], &actions, &attributes, pointers.data(), environment);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return error;
}

int WriteWhenReady(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    CheckStop();
    const ssize_t written = write(descriptor, bytes.data(), bytes.size());
    if (written >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (errno == EAGAIN) {
      pollfd wanted{.fd = descriptor, .events = POLLOUT, .revents = 0};
      poll(&wanted, 1, kWaitSliceMs);
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

ssize_t ReadWhenReady(int descriptor, void* buffer, std::size_t size) {
  for (;;) {
    CheckStop();
    pollfd wanted{.fd = descriptor, .events = POLLIN, .revents = 0};
    const int ready = poll(&wanted, 1, kWaitSliceMs);
    if (ready < 0 && errno != EINTR) return -1;
    if (ready <= 0) continue;
    const ssize_t got = read(descriptor, buffer, size);
    if (got >= 0 || (errno != EINTR && errno != EAGAIN)) return got;
  }
}

int WaitForChild(pid_t process) {
  int status = 0;
  for (;;) {
    if (Reaped(process, status)) return status;
    CheckStop();
    WaitSliceForEnd(process, kWaitSliceMs);
  }
}

void EndChildGroup(pid_t process) noexcept {
  int status = 0;
  kill(-process, SIGTERM);
  constexpr int kLook = kWaitSliceMs / 4;
  for (int waited = 0; waited < kEndGraceMs && !Reaped(process, status); waited += kLook) {
    WaitSliceForEnd(process, kLook);
  }
  kill(-process, SIGKILL);  // also whatever the program started and left behind
  while (!Reaped(process, status)) WaitSliceForEnd(process, kWaitSliceMs);
}

}  // namespace vexa
