// The signals a terminal host answers besides the stop signals (host/stop_signals.h):
// SIGTSTP (suspend: give the terminal back and stop), SIGCONT (continued: take it
// again and draw everything) and SIGWINCH (resized: draw everything at the new
// size). Their handlers only record that the signal came and write a byte to a
// pipe the host sleeps on; the host does the work at its next turn.
#pragma once

namespace vexa {

struct TerminalSignals {
  bool suspend = false;  // SIGTSTP
  bool resumed = false;  // SIGCONT
  bool resized = false;  // SIGWINCH
};

// Installs the handlers (without SA_RESTART, so that a wait the signal
// interrupts comes back at once). A SIGTSTP that was ignored when the process
// started stays ignored.
void CatchTerminalSignals();

// Puts back the dispositions CatchTerminalSignals found.
void ReleaseTerminalSignals();

// Readable while a recorded signal has not been taken; -1 before CatchTerminalSignals.
int TerminalSignalDescriptor();

// The signals that came since the last call, and the pipe emptied.
TerminalSignals TakeTerminalSignals();

// Stops the process as SIGTSTP's default action does (the terminal given back
// first, by the caller); returns once the process is continued.
void StopAsSuspended();

}  // namespace vexa
