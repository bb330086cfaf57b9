// Pause: how long it lasts, and which keys end it.
#include <gtest/gtest.h>

#include "machine/keyboard.h"
#include "machine/services.h"
#include "tests/support/test_hosts.h"

namespace vexa::test {
namespace {

constexpr std::int64_t Ticks(std::int64_t n) {
  return n * kUnitsPerTick;
}

using PauseTest = MachineTest;

TEST_F(PauseTest, WaitsItsTicksWhenNoKeyComes) {
  // The expected counts fit 18.2 ticks a second rounded to the nearest whole tick: 3 s is 54.6, so
  // 55, where cutting off would give 54.
  const struct {
    int seconds;
    std::int64_t ticks;
  } cases[] = {{1, 18}, {2, 36}, {3, 55}, {5, 91}, {10, 182}};
  for (const auto& c : cases) {
    TheMachine().clock.units = 12345;  // mid-tick: the pause counts whole ticks from here
    Pause(c.seconds);
    EXPECT_EQ(TheMachine().clock.units, 12345 + Ticks(c.ticks)) << c.seconds << " s";
  }
}

TEST_F(PauseTest, KeyDuringThePauseEndsItAndIsThenReadByReadLine) {
  // The first key falls inside the 36 ticks of a two-second pause and cuts it short at 10. Enter,
  // at tick 50, is left for ReadLine to wait for.
  InstallHost(std::make_unique<TimedKeysHost>(std::vector<TimedKey>{
      {Ticks(10), Key(30), 'a'},
      {Ticks(50), Key(scan::kEnter), 0},
  }));
  Pause(2);
  EXPECT_EQ(TheMachine().clock.units, Ticks(10));
  EXPECT_EQ(TheMachine().keyboard.queue.size(), 2u);  // the key and its character
  EXPECT_EQ(ReadLine(), "a");
}

TEST_F(PauseTest, KeyPressedBeforeThePauseDoesNotEndIt) {
  // The queue already holds two entries when the pause starts, so a pause that merely checked for
  // a non-empty queue would end at tick 0.
  DeliverKey(Key(30));
  DeliverCharacter('a');
  Pause(2);
  EXPECT_EQ(TheMachine().clock.units, Ticks(36));
  EXPECT_EQ(TheMachine().keyboard.queue.size(), 2u);
}

TEST_F(PauseTest, ZeroWaitsForAKeyOnly) {
  EXPECT_THROW(Pause(0), ScriptExhausted);  // with no key to come, it never ends
  InstallHost(std::make_unique<TimedKeysHost>(std::vector<TimedKey>{{Ticks(1000), Key(57), ' '}}));
  Pause(0);
  EXPECT_EQ(TheMachine().clock.units, Ticks(1000));
}

TEST_F(PauseTest, TrappedKeyEndsItToo) {
  DefineKeyTrap(20, kTrapExtendedKey, scan::kUp);
  EnableKeyTrap(20);
  InstallHost(
      std::make_unique<TimedKeysHost>(std::vector<TimedKey>{{Ticks(3), Key(scan::kUp, true), 0}}));
  // Without the key this would last 18 ticks. The trap stays pending after the pause, so
  // WaitKeyTrap can still report it.
  Pause(1);
  EXPECT_EQ(TheMachine().clock.units, Ticks(3));
  EXPECT_EQ(WaitKeyTrap(), 20);
}

TEST_F(PauseTest, ScriptedGroupGivenToThePauseEndsItAtOnce) {
  HeadlessSettings settings;
  settings.keys = ParseKeyScript("{wait}x{wait}");
  InstallHost(MakeHeadlessHost(std::move(settings)));
  // Nothing reads the x, so its two entries are still queued when the second pause starts, and
  // that one still lasts its full 18 ticks.
  Pause(3);
  EXPECT_EQ(TheMachine().clock.units, 0);
  EXPECT_EQ(TheMachine().keyboard.queue.size(), 2u);
  Pause(1);  // an empty group: the pause runs its course
  EXPECT_EQ(TheMachine().clock.units, Ticks(18));
}

TEST_F(PauseTest, NegativeSecondsAreRefused) {
  EXPECT_THROW(Pause(-1), Refusal);
}

}  // namespace
}  // namespace vexa::test
