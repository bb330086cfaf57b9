// The machine's one way out: what it asks of the host that shows it. The services
// call TheHost() at every wait and after charging emulated time; the runner
// installs the host (host/), and until it does an inert host stands in, so the
// services can also be used on their own, as the tests and tools do.
//
// What a host may do to the machine in return is gathered in host/host.h.
#pragma once

#include <cstdint>
#include <memory>

namespace vexa {

enum class WaitKind { kPause, kReadLine, kWaitKeyTrap };
// How a run ended: EndProgram, a refusal, the key script used up, or a stop from
// outside (a signal, the window closed).
enum class EndKind { kExit, kFailure, kExhausted, kStopped };

class Host {
 public:
  virtual ~Host() = default;

  // At the start of every Pause, ReadLine and WaitKeyTrap, before anything blocks.
  // The headless host takes a snapshot and presses the next group of scripted keys.
  virtual void BeginWait(WaitKind kind, int seconds) = 0;

  // At the end of every Pause, ReadLine and WaitKeyTrap that was not cut short by
  // a stop, with the screen as the wait leaves it (a line read shows the line as
  // typed, before the program goes on). The headless host's recording holds it.
  virtual void EndWait(WaitKind /*kind*/) {}

  // Called after emulated time was charged: keeps the machine from running more
  // than one 60 Hz frame ahead of real time, showing frames as it goes.
  virtual void Pace() = 0;

  // Sleeps until the machine clock reaches `deadline` (clock units; kNoDeadline
  // for none) or until events arrive, delivering them (DeliverKey and friends).
  // Advances the machine clock to the time it wakes. Throws Stopped when the
  // window is closed or a stop is requested (stop.h); the headless host throws
  // ScriptExhausted when nothing can ever arrive.
  virtual void WaitUntil(std::int64_t deadline) = 0;

  // The host's turn while the program runs without waiting, given at the next stop
  // check (stop.h) after the host asked for it with RequestHostEvents: handles the
  // events that came meanwhile, without waiting. May throw Stopped as WaitUntil does.
  virtual void HandleEvents() {}

  // Once, as the run ends, with the machine as the program left it.
  virtual void Finish(EndKind kind, int status) = 0;
};

Host& TheHost();
void InstallHost(std::unique_ptr<Host> host);

}  // namespace vexa
