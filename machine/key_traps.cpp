// Numbered key traps: a trap binds one key and, while enabled, takes that key out
// of the ordinary input and remembers one press of it for WaitKeyTrap.
#include <optional>
#include <string>

#include "machine/emulated_time.h"
#include "machine/failure.h"
#include "machine/host_link.h"
#include "machine/keyboard.h"
#include "machine/lettering.h"
#include "machine/machine.h"
#include "machine/printer.h"
#include "machine/services.h"
#include "machine/stop.h"

namespace vexa {
namespace {

KeyTrap& TrapNumbered(const char* operation, int trap) {
  if (trap < 1 || trap >= kTrapCount) {
    Refuse(std::string(operation) + ": trap " + std::to_string(trap) + " is not in 1-" +
           std::to_string(kTrapCount - 1));
  }
  return TheMachine().keyboard.traps[static_cast<std::size_t>(trap)];
}

KeyTrap& DefinedTrap(const char* operation, int trap) {
  KeyTrap& found = TrapNumbered(operation, trap);
  if (!found.defined) {
    Refuse(std::string(operation) + ": trap " + std::to_string(trap) + " has no key defined");
  }
  return found;
}

// The enabled trap whose remembered press came first, if any.
std::optional<int> EarliestRememberedPress() {
  const auto& traps = TheMachine().keyboard.traps;
  std::optional<int> earliest;
  for (int trap = 1; trap < kTrapCount; ++trap) {
    const KeyTrap& candidate = traps[static_cast<std::size_t>(trap)];
    if (candidate.enabled && candidate.pressRemembered &&
        (!earliest ||
         candidate.pressOrder < traps[static_cast<std::size_t>(*earliest)].pressOrder)) {
      earliest = trap;
    }
  }
  return earliest;
}

}  // namespace

void DefineKeyTrap(int trap, int flags, int scanCode) {
  KeyTrap& defined = TrapNumbered("DefineKeyTrap", trap);
  if (flags != 0 && flags != kTrapExtendedKey) {
    Refuse("DefineKeyTrap: flags " + std::to_string(flags) + " are not 0 or 128");
  }
  if (scanCode < 1 || scanCode > 127) {
    Refuse("DefineKeyTrap: scan code " + std::to_string(scanCode) + " is not in 1-127");
  }
  // A new binding keeps the trap's enabled state; a press of the old key is forgotten.
  defined.defined = true;
  defined.flags = flags;
  defined.scanCode = scanCode;
  defined.pressRemembered = false;
}

void EnableKeyTrap(int trap) {
  DefinedTrap("EnableKeyTrap", trap).enabled = true;
}

void DisableKeyTrap(int trap) {
  KeyTrap& disabled = DefinedTrap("DisableKeyTrap", trap);
  disabled.enabled = false;
  disabled.pressRemembered = false;
}

int WaitKeyTrap() {
  EndPrintJob();
  SettleLettering();
  TheHost().BeginWait(WaitKind::kWaitKeyTrap, 0);
  auto& keyboard = TheMachine().keyboard;
  for (;;) {
    // Keys that no trap took are stray typing: they must never reach a later read.
    keyboard.queue.clear();
    if (const auto trap = EarliestRememberedPress()) {
      keyboard.traps[static_cast<std::size_t>(*trap)].pressRemembered = false;
      TheHost().EndWait(WaitKind::kWaitKeyTrap);
      return *trap;
    }
    CheckStop();
    TheHost().WaitUntil(kNoDeadline);
  }
}

}  // namespace vexa
