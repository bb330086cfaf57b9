// Key traps: which keys they match in every lock state, what they remember, and
// what WaitKeyTrap hands out and throws away; the US keys of typed characters.
#include "machine/keyboard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "machine/services.h"
#include "tests/support/test_hosts.h"

namespace vexa::test {
namespace {

// Feeds keys to the machine with DeliverKey and DeliverCharacter and checks the two places a key
// can end up: remembered by a trap or waiting in the queue. The fixture defines three traps but
// does not enable them, so a test that wants keys trapped calls EnableAll first. All key state
// lives in TheMachine(), which the tests read directly. The queue limit is tested on the plain
// machine fixture, and the character table needs no fixture.
constexpr int kUpTrap = 20;
constexpr int kDownTrap = 21;
constexpr int kEnterTrap = 19;

class KeyTrapTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // The arrows carry the extended flag because keypad 8 and 2 send the same scan codes without
    // it. Enter is the reverse: flags 0 keep the keypad's extended Enter out.
    DefineKeyTrap(kUpTrap, kTrapExtendedKey, scan::kUp);
    DefineKeyTrap(kDownTrap, kTrapExtendedKey, scan::kDown);
    DefineKeyTrap(kEnterTrap, 0, scan::kEnter);
  }
  void EnableAll() {
    EnableKeyTrap(kUpTrap);
    EnableKeyTrap(kDownTrap);
    EnableKeyTrap(kEnterTrap);
  }
  // Returns a reference into the live machine, so each use shows the trap as it stands at that
  // moment.
  static const KeyTrap& Trap(int number) { return TheMachine().keyboard.traps[number]; }
};

struct MatchCase {
  const char* name;
  KeyPress press;
  std::optional<int> trap;  // the trap it is the key of, if any
};

// The press is taken by value, so the caller's key stays as it was.
KeyPress With(KeyPress press, bool shift, bool ctrl, bool alt) {
  press.shift = shift;
  press.ctrl = ctrl;
  press.alt = alt;
  return press;
}

TEST_F(KeyTrapTest, MatchesOnlyItsOwnKeyWithoutModifiersInEveryLockState) {
  const MatchCase cases[] = {
      {"Up", Key(scan::kUp, true), kUpTrap},
      {"Down", Key(scan::kDown, true), kDownTrap},
      {"Enter", Key(scan::kEnter), kEnterTrap},
      {"keypad 8", Key(scan::kUp), std::nullopt},
      {"keypad 2", Key(scan::kDown), std::nullopt},
      {"keypad Enter", Key(scan::kEnter, true), std::nullopt},
      {"Shift+Enter", With(Key(scan::kEnter), true, false, false), std::nullopt},
      {"Ctrl+Enter", With(Key(scan::kEnter), false, true, false), std::nullopt},
      {"Alt+Enter", With(Key(scan::kEnter), false, false, true), std::nullopt},
      {"Shift+Up", With(Key(scan::kUp, true), true, false, false), std::nullopt},
      {"Escape", Key(scan::kEscape), std::nullopt},
  };
  // Each bit of the counter is one lock, so 5 means Num Lock and Scroll Lock on, Caps Lock off.
  for (int locks = 0; locks < 8; ++locks) {
    for (const MatchCase& c : cases) {
      KeyPress press = c.press;
      press.numLock = (locks & 1) != 0;
      press.capsLock = (locks & 2) != 0;
      press.scrollLock = (locks & 4) != 0;
      for (const int trap : {kUpTrap, kDownTrap, kEnterTrap}) {
        // An empty optional equals no number, so a nullopt case expects false from all three
        // traps. The traps are not enabled here: matching looks at the key, not at whether the
        // trap is on.
        EXPECT_EQ(TrapMatches(Trap(trap), press), c.trap == trap)
            << c.name << " against trap " << trap << " with lock bits " << locks;
      }
    }
  }
}

TEST_F(KeyTrapTest, DisabledTrapLeavesItsKeyToTheQueue) {
  DeliverKey(Key(scan::kUp, true));
  ASSERT_EQ(TheMachine().keyboard.queue.size(), 1u);
  EXPECT_EQ(TheMachine().keyboard.queue.front().press, Key(scan::kUp, true));
  EXPECT_FALSE(Trap(kUpTrap).pressRemembered);
}

TEST_F(KeyTrapTest, EnabledTrapTakesItsKeyAndEveryKeyIsCounted) {
  EnableAll();
  DeliverKey(Key(scan::kUp, true));
  DeliverKey(Key(scan::kUp));  // keypad 8: an ordinary key
  EXPECT_TRUE(Trap(kUpTrap).pressRemembered);
  ASSERT_EQ(TheMachine().keyboard.queue.size(), 1u);
  EXPECT_EQ(TheMachine().keyboard.queue.front().press, Key(scan::kUp));
  // The count takes in the trapped Up as well as the queued keypad 8.
  EXPECT_EQ(TheMachine().keyboard.keyDownCount, 2u);
}

TEST_F(KeyTrapTest, RemembersOnePressPerTrapAndHandsThemOutInOrder) {
  EnableAll();
  DeliverKey(Key(scan::kDown, true));
  DeliverKey(Key(scan::kEnter));
  DeliverKey(Key(scan::kDown, true));  // a second press of a remembered key is not kept
  DeliverKey(Key(scan::kUp, true));
  // The traps come back in the order of their first presses, 21, 19, 20, which is neither rising
  // nor falling by number.
  EXPECT_EQ(WaitKeyTrap(), kDownTrap);
  EXPECT_EQ(WaitKeyTrap(), kEnterTrap);
  EXPECT_EQ(WaitKeyTrap(), kUpTrap);
  EXPECT_THROW(WaitKeyTrap(), ScriptExhausted);  // nothing left: it would wait for ever
}

TEST_F(KeyTrapTest, DisablingOrRedefiningDropsTheRememberedPress) {
  EnableAll();
  DeliverKey(Key(scan::kUp, true));
  DeliverKey(Key(scan::kDown, true));
  DisableKeyTrap(kUpTrap);
  // Enabling the trap again must not bring back the press that disabling dropped.
  EnableKeyTrap(kUpTrap);
  DefineKeyTrap(kDownTrap, kTrapExtendedKey, scan::kDown);
  EXPECT_FALSE(Trap(kUpTrap).pressRemembered);
  EXPECT_FALSE(Trap(kDownTrap).pressRemembered);
  // Redefining a trap forgets its press but leaves it enabled.
  EXPECT_TRUE(Trap(kDownTrap).enabled);
  EXPECT_THROW(WaitKeyTrap(), ScriptExhausted);
}

TEST_F(KeyTrapTest, KeyOfDisabledTrapIsOrdinaryAndThrownAwayByTheWait) {
  EnableAll();
  DisableKeyTrap(kEnterTrap);
  DeliverKey(Key(scan::kEnter));  // ordinary now: queued, then thrown away by the wait
  DeliverKey(Key(scan::kDown, true));
  EXPECT_EQ(WaitKeyTrap(), kDownTrap);
}

TEST_F(KeyTrapTest, WaitThrowsAwayOrdinaryKeysBeforeAndWhileItWaits) {
  EnableAll();
  // A key and a character are already queued when the wait starts; more arrive from the host at
  // 100.
  DeliverKey(Key(30));
  DeliverCharacter('a');
  auto host = std::make_unique<TimedKeysHost>(std::vector<TimedKey>{
      {100, Key(31), 's'},
      {200, Key(scan::kUp, true), 0},
      {300, Key(32), 'd'},
  });
  // The reference is taken before the pointer is moved away, so the test can still read the host
  // once the machine owns it.
  TimedKeysHost& timed = *host;
  InstallHost(std::move(host));
  EXPECT_EQ(WaitKeyTrap(), kUpTrap);
  // One wait covers both the ordinary key at 100 and the Up at 200; throwing a key away does not
  // begin another.
  EXPECT_EQ(timed.waitsBegun, 1);
  EXPECT_TRUE(TheMachine().keyboard.queue.empty());
  // The wait ends at the Up key's own time, so the key due at 300 has not arrived and cannot be in
  // the queue.
  EXPECT_EQ(TheMachine().clock.units, 200);
}

TEST_F(KeyTrapTest, RefusesWhatIsOutOfRange) {
  struct Refused {
    const char* call;
    // Lambdas without captures convert to plain function pointers, which keeps the table simple.
    void (*operation)();
  };
  // The values sit just outside the limits: trap numbers 0 and 26, scan codes 0 and 128. The
  // undefined cases rely on trap 1, which the fixture never defines.
  const Refused cases[] = {
      {"trap 0", [] { DefineKeyTrap(0, 0, scan::kEnter); }},
      {"trap 26", [] { DefineKeyTrap(26, 0, scan::kEnter); }},
      {"flags 64", [] { DefineKeyTrap(1, 64, scan::kEnter); }},
      {"flags 129", [] { DefineKeyTrap(1, 129, scan::kEnter); }},
      {"scan code 0", [] { DefineKeyTrap(1, 0, 0); }},
      {"scan code 128", [] { DefineKeyTrap(1, 0, 128); }},
      {"enable undefined", [] { EnableKeyTrap(1); }},
      {"disable undefined", [] { DisableKeyTrap(1); }},
      {"enable trap 26", [] { EnableKeyTrap(26); }},
      {"disable trap -1", [] { DisableKeyTrap(-1); }},
  };
  for (const Refused& c : cases) {
    EXPECT_THROW(c.operation(), Refusal) << c.call;
    // A refused definition must leave no trace. If one had defined trap 1, the later cases that
    // enable and disable it would no longer be refused.
    EXPECT_FALSE(Trap(1).defined) << c.call;
  }
}

TEST_F(MachineTest, QueueIsBoundedSoUnreadTypingCannotGrowMemory) {
  for (int i = 0; i < 10000; ++i) DeliverCharacter('x');
  // Of the 10000 characters 4096 are kept; the rest are dropped without an error.
  EXPECT_EQ(TheMachine().keyboard.queue.size(), 4096u);
  // Empties the queue until nothing is returned, to show that a queue that was once full accepts
  // keys again.
  while (TakeQueuedKey()) {
  }
  DeliverKey(Key(30));
  ASSERT_EQ(TheMachine().keyboard.queue.size(), 1u);
  const auto entry = TakeQueuedKey();
  ASSERT_TRUE(entry);
  EXPECT_FALSE(entry->isCharacter);
  EXPECT_EQ(entry->press.scanCode, 30);
}

}  // namespace
TEST(UsKeys, EveryPrintableCharacterHasItsKey) {
  // Every printable character has its key; the shifted ones with Shift.
  for (char c = 0x20; c < 0x7F; ++c) {
    const auto press = UsKeyOfCharacter(c);
    // Must be an ASSERT, because the optional is dereferenced below.
    ASSERT_TRUE(press.has_value()) << int{c};
    // The expected Shift state is worked out apart from the table under test: '!' and 'A' need it,
    // '1' and 'a' do not.
    const bool shifted =
        std::string_view("~!@#$%^&*()_+{}|:\"<>?").find(c) != std::string_view::npos ||
        (c >= 'A' && c <= 'Z');
    EXPECT_EQ(press->shift, shifted) << c;
  }
  // Scan codes number keys by position, not by character, so a few are pinned here from different
  // rows of the keyboard.
  EXPECT_EQ(UsKeyOfCharacter('q')->scanCode, 16);
  EXPECT_EQ(UsKeyOfCharacter('/')->scanCode, 53);
  EXPECT_EQ(UsKeyOfCharacter('`')->scanCode, 41);
  // DEL is the first code past the printable range and has no key.
  EXPECT_FALSE(UsKeyOfCharacter('\x7f').has_value());
}

}  // namespace vexa::test
