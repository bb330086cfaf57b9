// The output's pacing: frames only on change, at most 30 a second, none while the
// terminal has not answered for the last one, none while output is held up.
#include "host/terminal/frame_pacer.h"

#include <gtest/gtest.h>

namespace vexa::test {
namespace {

using namespace std::chrono_literals;
using Clock = FramePacer::Clock;

TEST(FramePacer, AFrameGoesOnlyOnAChangeAndAtMost30ASecond) {
  FramePacer pacer(true);
  const Clock::time_point start{};
  EXPECT_FALSE(pacer.Decide(start, false, false).send);
  EXPECT_EQ(pacer.Decide(start, false, false).retryAt, std::nullopt);
  ASSERT_TRUE(pacer.Decide(start, true, false).send);
  pacer.Sent(start);
  pacer.Answered();
  // Answered at once: still no sooner than a thirtieth of a second later.
  const auto early = pacer.Decide(start + 10ms, true, false);
  EXPECT_FALSE(early.send);
  EXPECT_EQ(early.retryAt, start + FramePacer::kFrameInterval);
  EXPECT_TRUE(pacer.Decide(start + FramePacer::kFrameInterval, true, false).send);
}

TEST(FramePacer, NoFrameGoesUntilTheTerminalAnsweredForTheLast) {
  FramePacer pacer(true);
  const Clock::time_point start{};
  pacer.Sent(start);
  const auto waiting = pacer.Decide(start + 1s, true, false);
  EXPECT_FALSE(waiting.send) << "a slow link drops frames instead of queueing them";
  EXPECT_EQ(waiting.retryAt, start + FramePacer::kAnswerTimeout);
  pacer.Answered();
  EXPECT_TRUE(pacer.Decide(start + 1s, true, false).send);
  // An answer that never comes holds frames back only so long.
  pacer.Sent(start + 1s);
  EXPECT_FALSE(pacer.Decide(start + 1s + FramePacer::kAnswerTimeout - 1ms, true, false).send);
  EXPECT_TRUE(pacer.Decide(start + 1s + FramePacer::kAnswerTimeout, true, false).send);
  // Taken again after a suspend: nothing is awaited.
  pacer.Sent(start + 10s);
  pacer.Reset();
  EXPECT_TRUE(pacer.Decide(start + 10s + FramePacer::kFrameInterval, true, false).send);
}

TEST(FramePacer, OutputNotYetTakenHoldsTheNextFrame) {
  FramePacer pacer(true);
  const Clock::time_point start{};
  EXPECT_FALSE(pacer.Decide(start, true, true).send);
  pacer.Sent(start);
  pacer.Answered();
  EXPECT_FALSE(pacer.Decide(start + 1s, true, true).send);
  EXPECT_TRUE(pacer.Decide(start + 1s, true, false).send);
}

TEST(FramePacer, ATerminalThatNeverAnswersIsPacedByTimeAlone) {
  FramePacer pacer(false);
  const Clock::time_point start{};
  pacer.Sent(start);
  EXPECT_FALSE(pacer.Decide(start + 20ms, true, false).send);
  EXPECT_TRUE(pacer.Decide(start + FramePacer::kFrameInterval, true, false).send);
}

}  // namespace
}  // namespace vexa::test
