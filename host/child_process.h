// The programs the printer starts (a `|program` target's, the spooler's lp), and
// the descriptors that lead to them: every wait for them is cut into short slices,
// each a stop check (stop.h), so a program that never reads or never ends holds a
// run for no longer than a slice after a stop; and a program whose job is cut short
// is ended with everything it started.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vexa {

// Starts the program `arguments[0]` (looked for on PATH) with those arguments and
// `environment`, in a process group of its own (so that ending it ends everything
// it started), with SIGPIPE back at its default and `input` as its standard input
// and, when not -1, `errorOutput` as its standard error. Returns 0 with the child
// in `process`, else the error of posix_spawnp.
int StartChild(const std::vector<std::string>& arguments, char* const* environment, int input,
               int errorOutput, pid_t& process);

// Writes all of `bytes` to `descriptor`, which must not block (O_NONBLOCK) when it
// can fill up: the errno of a write that failed, else 0. A write that cannot go on
// yet is waited for in slices.
int WriteWhenReady(int descriptor, std::string_view bytes);

// One read(2) of `descriptor` once it has something to give (data or its end),
// waited for in slices: what read(2) returned, with errno set when that is -1.
// Interrupted reads are tried again.
ssize_t ReadWhenReady(int descriptor, void* buffer, std::size_t size);

// Waits in slices for `process`, a child started in a process group of its own
// (POSIX_SPAWN_SETPGROUP, group 0), to end, and reaps it: its wait status.
int WaitForChild(pid_t process);

// Ends `process` and its process group at once: SIGTERM, then SIGKILL for whatever
// is left after a short grace; reaps it. No stop checks, never refuses.
void EndChildGroup(pid_t process) noexcept;

}  // namespace vexa
