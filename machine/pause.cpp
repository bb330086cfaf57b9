// Pause: a number of clock ticks, cut short by a key that goes down meanwhile.
#include <string>

#include "machine/emulated_time.h"
#include "machine/failure.h"
#include "machine/host_link.h"
#include "machine/lettering.h"
#include "machine/machine.h"
#include "machine/printer.h"
#include "machine/services.h"
#include "machine/stop.h"

namespace vexa {

void Pause(int seconds) {
  if (seconds < 0) Refuse("Pause: " + std::to_string(seconds) + " seconds is negative");
  EndPrintJob();
  Machine& machine = TheMachine();
  // Counted before the wait begins: keys pressed earlier do not end it, the
  // scripted keys pressed as it begins do.
  const std::uint64_t keysBefore = machine.keyboard.keyDownCount;
  SettleLettering();
  TheHost().BeginWait(WaitKind::kPause, seconds);
  const std::int64_t deadline =
      seconds == 0 ? kNoDeadline
                   : machine.clock.units + std::int64_t{PauseTicks(seconds)} * kUnitsPerTick;
  while (machine.keyboard.keyDownCount == keysBefore && machine.clock.units < deadline) {
    CheckStop();
    TheHost().WaitUntil(deadline);
  }
  TheHost().EndWait(WaitKind::kPause);
}

}  // namespace vexa
