// Stopping a run from outside the program. Whoever wants the run to end records a
// request here: a signal handler (SIGINT, SIGTERM, SIGHUP and the other stop
// signals of host/stop_signals.h) or a host. The machine looks at the requests
// with CheckStop, one load of one word, at the few places where it can run for
// long without waiting for the host:
//
//   - every drawing operation, as it is charged (emulated_time.cpp), so drawing at
//     max speed, which never paces, still stops;
//   - every read of the input file and every wait for one that blocks (a pipe, a
//     FIFO, a terminal; input_file.cpp), so an endless file, a search that draws
//     nothing or a FIFO nobody writes to still stops;
//   - every write to the printer and every wait for its program (printer.cpp);
//   - every wait for the host (pause.cpp, line_input.cpp, key_traps.cpp).
//
// A requested stop ends the run there by throwing Stopped (failure.h), which the
// runner catches like every other ending. A host that must handle its events while
// the program runs without waiting (a window that may be closed) asks for a turn
// with RequestHostEvents, from any thread; the next check calls its HandleEvents.
#pragma once

#include <atomic>

namespace vexa {

// The longest the machine waits for anything (a file, a printer, a program)
// between two stop checks, and how often a host that must handle its events asks
// for its turn while the program runs without waiting.
inline constexpr int kWaitSliceMs = 20;

namespace stop_detail {
// Bit kStopBit: a stop was requested. Bit kHostEventsBit: the host asked for a turn.
inline constexpr unsigned kStopBit = 1;
inline constexpr unsigned kHostEventsBit = 2;
extern std::atomic<unsigned> attention;
static_assert(std::atomic<unsigned>::is_always_lock_free, "set from signal handlers");
void Attend();
}  // namespace stop_detail

// Records a stop asked for by the signal `signalNumber` (above 0). Safe in a signal
// handler and from any thread. The first request is the one that counts.
void RequestStop(int signalNumber) noexcept;

// The signal whose stop was requested, 0 when none was.
int StopSignal() noexcept;

// Throws Stopped when a stop was requested; nothing else.
void ThrowIfStopRequested();

// Asks for TheHost().HandleEvents() at the next CheckStop. Safe from any thread.
void RequestHostEvents() noexcept;
// Whether a turn was asked for and has not been given yet. Safe from any thread.
bool HostEventsAskedFor() noexcept;

// Ends the run when a stop was requested, and gives the host the turn it asked for.
inline void CheckStop() {
  if (stop_detail::attention.load(std::memory_order_relaxed) != 0) [[unlikely]] {
    stop_detail::Attend();
  }
}

// Forgets every request, as at the start of a run (tests run several in one process).
void ResetStopRequests() noexcept;

}  // namespace vexa
