// Everything a host may do to the machine, in one header. A host implements the
// Host interface (the machine calls it at every wait and as emulated time passes)
// and, in return, may:
//   - read the machine's state (TheMachine(), CurrentCursor(), CurrentTextColor());
//   - render what a person sees (RenderScreen);
//   - deliver keys and typed characters (DeliverKey, DeliverCharacter);
//   - move the clock forward as real or virtual time passes (AdvanceClockTo;
//     kNoDeadline marks a wait that only a key can end);
//   - end the run: ProgramEnd as EndProgram would, ScriptExhausted when no key can
//     ever come.
// Nothing else of the machine is a host's to change.
#pragma once

#include "machine/clock.h"      // AdvanceClockTo, ClockUnits, kNoDeadline, kUnitsPerSecond
#include "machine/failure.h"    // ProgramEnd, ScriptExhausted, Refusal
#include "machine/host_link.h"  // Host, WaitKind, EndKind
#include "machine/keyboard.h"   // DeliverKey, DeliverCharacter, KeyPress
#include "machine/machine.h"    // TheMachine, CurrentCursor, CurrentTextColor
#include "machine/render.h"     // RenderScreen, RgbImage
