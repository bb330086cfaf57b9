#include "machine/stop.h"

#include "machine/failure.h"
#include "machine/host_link.h"
#include "machine/lettering.h"

namespace vexa {

namespace stop_detail {
std::atomic<unsigned> attention{0};
}  // namespace stop_detail

namespace {

using stop_detail::attention;
using stop_detail::kHostEventsBit;
using stop_detail::kStopBit;

std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from signal handlers");

// True while the host has its turn: what it does there must not give it another.
bool hostHasTheTurn = false;

}  // namespace

void RequestStop(int signalNumber) noexcept {
  int none = 0;
  stopSignal.compare_exchange_strong(none, signalNumber, std::memory_order_relaxed);
  attention.fetch_or(kStopBit, std::memory_order_relaxed);
}

int StopSignal() noexcept {
  return stopSignal.load(std::memory_order_relaxed);
}

void ThrowIfStopRequested() {
  if (const int number = StopSignal(); number != 0) {
    // The run ends here: whoever looks at the machine next sees it as drawn.
    SettleLettering();
    throw Stopped{number};
  }
}

void RequestHostEvents() noexcept {
  attention.fetch_or(kHostEventsBit, std::memory_order_relaxed);
}

bool HostEventsAskedFor() noexcept {
  return (attention.load(std::memory_order_relaxed) & kHostEventsBit) != 0;
}

void ResetStopRequests() noexcept {
  stopSignal.store(0, std::memory_order_relaxed);
  attention.store(0, std::memory_order_relaxed);
}

void stop_detail::Attend() {
  ThrowIfStopRequested();
  if (hostHasTheTurn) return;
  if ((attention.fetch_and(~kHostEventsBit, std::memory_order_relaxed) & kHostEventsBit) == 0) {
    return;
  }
  struct Turn {
    Turn() { hostHasTheTurn = true; }
    ~Turn() { hostHasTheTurn = false; }
  } turn;
  SettleLettering();
  TheHost().HandleEvents();
}

}  // namespace vexa
