// The host the services talk to. Until a real one is installed (the runner does
// that), an inert host stands in: it shows nothing, never paces, and lets waits
// with a deadline pass at once, so the services can be used on their own.
#include "machine/host_link.h"

#include <utility>

#include "machine/clock.h"
#include "machine/failure.h"

namespace vexa {
namespace {

class InertHost : public Host {
 public:
  void BeginWait(WaitKind, int) override {}
  void Pace() override {}
  void WaitUntil(std::int64_t deadline) override {
    if (deadline == kNoDeadline) throw ScriptExhausted{};
    AdvanceClockTo(deadline);
  }
  void Finish(EndKind, int) override {}
};

std::unique_ptr<Host>& InstalledHost() {
  static std::unique_ptr<Host> host;
  return host;
}

}  // namespace

Host& TheHost() {
  static InertHost inert;
  const auto& installed = InstalledHost();
  return installed ? *installed : inert;
}

void InstallHost(std::unique_ptr<Host> host) {
  InstalledHost() = std::move(host);
}

}  // namespace vexa
