// The headless host: when scripted keys arrive, with which lock state, and how a
// wait that can never end is reported.
#include "host/headless/headless_host.h"

#include <gtest/gtest.h>

#include "machine/keyboard.h"
#include "tests/support/test_hosts.h"

namespace vexa::test {
namespace {

using HeadlessHostTest = MachineTest;

std::unique_ptr<Host> HostTyping(const std::string& script) {
  HeadlessSettings settings;
  settings.keys = ParseKeyScript(script);
  return MakeHeadlessHost(std::move(settings));
}

std::vector<QueuedKey> TakeAll() {
  std::vector<QueuedKey> entries;
  while (const auto entry = TakeQueuedKey()) entries.push_back(*entry);
  return entries;
}

TEST_F(HeadlessHostTest, GroupZeroIsTypedAheadAndEachWaitPressesTheNextGroup) {
  auto host = HostTyping("a{wait}{wait}bc");
  auto entries = TakeAll();
  ASSERT_EQ(entries.size(), 2u);  // before any wait
  EXPECT_EQ(entries[0].press.scanCode, 30);
  EXPECT_FALSE(entries[0].isCharacter);
  EXPECT_TRUE(entries[1].isCharacter);
  EXPECT_EQ(entries[1].character, 'a');

  host->BeginWait(WaitKind::kPause, 1);
  EXPECT_TRUE(TakeAll().empty());  // an empty group presses nothing
  host->BeginWait(WaitKind::kReadLine, 0);
  EXPECT_EQ(TakeAll().size(), 4u);
  host->BeginWait(WaitKind::kWaitKeyTrap, 0);
  EXPECT_TRUE(TakeAll().empty());  // the script is used up
  EXPECT_EQ(TheMachine().keyboard.keyDownCount, 3u);
}

TEST_F(HeadlessHostTest, LockTogglesSetTheStateOfLaterKeys) {
  auto host = HostTyping("{Kp8}{NumLock}{Kp8}{CapsLock}{ScrollLock}{Up}{NumLock}{Kp2}");
  const auto entries = TakeAll();
  ASSERT_EQ(entries.size(), 5u);
  // Keypad 8 types nothing with Num Lock off, its digit with it on.
  EXPECT_FALSE(entries[0].isCharacter);
  EXPECT_FALSE(entries[0].press.numLock);
  EXPECT_TRUE(entries[1].press.numLock);
  EXPECT_TRUE(entries[2].isCharacter);
  EXPECT_EQ(entries[2].character, '8');
  const KeyPress& up = entries[3].press;
  EXPECT_TRUE(up.numLock && up.capsLock && up.scrollLock && up.extended);
  EXPECT_FALSE(entries[4].press.numLock);
  EXPECT_TRUE(entries[4].press.capsLock);
  EXPECT_EQ(TheMachine().keyboard.keyDownCount, 4u);  // lock toggles are not keys of the program
}

TEST_F(HeadlessHostTest, WaitWithDeadlineMovesTheClockAndWaitWithoutOneEndsTheRun) {
  auto host = HostTyping("");
  TheMachine().clock.units = 1000;
  host->WaitUntil(500);
  EXPECT_EQ(TheMachine().clock.units, 1000);  // never backwards
  host->WaitUntil(5000);
  EXPECT_EQ(TheMachine().clock.units, 5000);
  EXPECT_THROW(host->WaitUntil(kNoDeadline), ScriptExhausted);
}

}  // namespace
}  // namespace vexa::test
