// The signals that stop a run: SIGINT, SIGTERM and SIGHUP are caught by a handler
// that only records the stop (machine/stop.h); the machine sees it at its next stop
// check and the run ends through the runner like every other ending. When the
// run is over, the process ends by the same signal, so that whoever started it
// sees what ended it (a shell reports 128 + its number).
#pragma once

namespace vexa {

// Installs the handlers, without SA_RESTART so that a system call the signal
// interrupts returns to its stop check. A signal that was ignored when the
// process started (nohup, a background job) stays ignored. SIGPIPE is ignored:
// a reader that went away (the printer's program, a closed standard output) shows
// as a failed write.
void CatchStopSignals();

// A descriptor that becomes readable when a stop signal comes, for a host that
// sleeps on descriptors of its own (the handler writes a byte to it); -1 until
// CatchStopSignals made it.
int StopSignalDescriptor();

// Ends the process by `signal` as its default action would, after everything was
// put back; returns only if the signal does not end it.
void EndBySignal(int signal);

}  // namespace vexa
