// Stop requests: what a check does with them, and that drawing and waiting are checks.
#include "machine/stop.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

#include "machine/clock.h"
#include "machine/emulated_time.h"
#include "machine/failure.h"
#include "machine/host_link.h"
#include "tests/support/machine_fixture.h"

namespace vexa::test {
namespace {

// Counts its turns and waits for nothing; a turn may ask for another.
class CountingHost : public Host {
 public:
  void BeginWait(WaitKind, int) override {}
  void Pace() override {}
  // Moves the clock to the deadline at once, so a wait costs the test no real time.
  void WaitUntil(std::int64_t deadline) override { AdvanceClockTo(deadline); }
  void HandleEvents() override {
    // Counted before the check below, which may throw.
    ++turns;
    if (askAgainInTurn) RequestHostEvents();
    CheckStop();  // a check in the host's own turn gives no turn within it
  }
  void Finish(EndKind, int) override {}

  int turns = 0;
  bool askAgainInTurn = false;
};

class StopTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    auto host = std::make_unique<CountingHost>();
    // Taken before the move, since `host` is empty afterwards. The pointer does not own the host
    // and is only for reading and setting its counters.
    host_ = host.get();
    InstallHost(std::move(host));
  }

  // Runs the action and returns the signal it stopped with, or -1 if it ran to its end. Other
  // exceptions pass through and fail the test. The plain function pointer means that the lambdas
  // given here cannot capture anything.
  static int StopOf(void (*action)()) {
    try {
      action();
    } catch (const Stopped& stopped) {
      return stopped.signalNumber;
    }
    return -1;
  }

  CountingHost* host_ = nullptr;
};

TEST_F(StopTest, ACheckEndsTheRunOnceAStopWasRequestedAndTheFirstRequestCounts) {
  CheckStop();
  // 0 means that no stop was requested.
  EXPECT_EQ(StopSignal(), 0);
  RequestStop(SIGTERM);
  RequestStop(SIGINT);
  EXPECT_EQ(StopSignal(), SIGTERM);
  EXPECT_EQ(StopOf([] { CheckStop(); }), SIGTERM);
  EXPECT_EQ(StopOf([] { CheckStop(); }), SIGTERM) << "a request stays until the run ends";
  ResetStopRequests();
  EXPECT_EQ(StopOf([] { CheckStop(); }), -1);
}

TEST_F(StopTest, TheHostGetsOneTurnPerRequestAndNoneWithinItsTurn) {
  CheckStop();
  EXPECT_EQ(host_->turns, 0);
  RequestHostEvents();
  // Two requests before a check merge into one turn, and the second check finds nothing left to
  // do.
  RequestHostEvents();
  CheckStop();
  CheckStop();
  EXPECT_EQ(host_->turns, 1);
  // The second turn asks again and then checks, but gets no turn inside itself; the request waits
  // for the check after it.
  host_->askAgainInTurn = true;
  RequestHostEvents();
  CheckStop();
  EXPECT_EQ(host_->turns, 2);
  CheckStop();
  EXPECT_EQ(host_->turns, 3) << "asked for during the turn: given at the next check";
}

TEST_F(StopTest, DrawingAtEitherSpeedAndEveryWaitAreChecks) {
  SetGraphicsMode();
  // This single request serves all the calls below, because being stopped does not clear it.
  RequestStop(SIGHUP);
  EXPECT_EQ(StopOf([] { FillBox(0, 0, 10, 10, 4); }), SIGHUP);
  SetSpeed(Speed::kAuthentic);
  EXPECT_EQ(StopOf([] { DrawLine(0, 0, 10, 10, 4); }), SIGHUP);
  SetSpeed(Speed::kMax);
  EXPECT_EQ(StopOf([] { Pause(1); }), SIGHUP);
  EXPECT_EQ(StopOf([] { ReadLine(); }), SIGHUP);
  DefineKeyTrap(1, 0, 28);
  EnableKeyTrap(1);
  EXPECT_EQ(StopOf([] { WaitKeyTrap(); }), SIGHUP);
}

}  // namespace
}  // namespace vexa::test
