// The signals that stop a run: SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2
// and SIGALRM are caught by a handler that only records the stop (machine/stop.h);
// the machine sees it at its next stop check and the run ends through the runner
// like every other ending. When the run is over, the process ends by the same
// signal, so that whoever started it sees what ended it (a shell reports 128 + its
// number).
#pragma once

#include <csignal>
#include <string_view>

namespace vexa {

// The stop signals, for a thread of a host's own, which blocks them so that they
// reach the program's thread and cut its system calls short.
inline constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM};

// Where standard input, output or error is closed as the process starts, puts
// /dev/null, opened for reading only, in its place: nothing the run opens later
// (the wake pipe below, a printer's file, a recording) can take its number and
// receive what was meant for the terminal, and a write to it still fails as it
// would on the closed descriptor (EBADF), so that a closing screen nobody can see
// is reported as one that could not be written. Called first thing in main().
void HoldClosedStandardStreams();

// Installs the handlers, without SA_RESTART so that a system call the signal
// interrupts returns to its stop check. A signal that was ignored when the
// process started (nohup, a background job) stays ignored. SIGPIPE is ignored:
// a reader that went away (the printer's program, a closed standard output) shows
// as a failed write. SIGXFSZ is caught and does nothing: a write past the file
// size limit (ulimit -f) fails with EFBIG and is reported as any failed write is;
// a program the run starts gets the signal's default action back.
void CatchStopSignals();

// A descriptor that becomes readable when a stop signal comes, for a host that
// sleeps on descriptors of its own (the handler writes a byte to it); -1 until
// CatchStopSignals made it.
int StopSignalDescriptor();

// Ends the process by `signal` as its default action would, after everything was
// put back, but never leaves a core file (SIGQUIT's default): the run was put in
// order before it ended, so there is nothing to look at. Returns only if the
// signal does not end it.
void EndBySignal(int signal);

// Writes all of `bytes` to `descriptor`, waiting in slices where it is full (a
// pipe nobody reads yet): 0 when written, else the errno of the write that
// failed. A write that cannot go on gives up, returning 0, once a stop signal
// came: the process is about to end by it.
int WriteAllUnlessStopped(int descriptor, std::string_view bytes);

}  // namespace vexa
