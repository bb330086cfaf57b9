// The key script: what each token presses and types, how groups split, and the
// messages for malformed scripts.
#include "host/key_script.h"

#include <gtest/gtest.h>

#include <string>

#include "machine/failure.h"
#include "machine/keyboard.h"

namespace vexa::test {
namespace {

// Feeds scripts to ParseKeyScript and compares what comes back, groups of strokes or the text of a
// thrown Refusal, with expected values. Single tokens are checked field by field, then the whole
// of printable ASCII in one script, the lock keys, the splitting at waits and last the malformed
// scripts. The strokes are only inspected, not delivered to a program, and the tests share no
// state, so their order does not matter.
struct StrokeCase {
  const char* token;
  int scanCode;
  // Tells apart keys that share a scan code: {Enter} and {KpEnter} are both 28, {Up} and {Kp8}
  // both 72.
  bool extended;
  bool shift, ctrl, alt;
  // 0 where the stroke types no character, as for {Enter} or a letter held with Ctrl or Alt.
  int character;
  // Set only in the rows for bare keypad digits; the default lets the other rows leave it out.
  // With Shift, {Shift+Kp8} expects neither a character nor this flag.
  bool needsNumLock = false;
};

TEST(KeyScriptTest, EachTokenIsOneStrokeOfAUsKeyboard) {
  // A capital inside a Ctrl token adds no Shift: {Ctrl+C} expects ctrl alone, whereas a bare A
  // expects shift. An opening brace has to be doubled, but a closing one stands for itself.
  const StrokeCase cases[] = {
      {"a", 30, false, false, false, false, 'a'},
      {"A", 30, false, true, false, false, 'A'},
      {"1", 2, false, false, false, false, '1'},
      {"!", 2, false, true, false, false, '!'},
      {" ", 57, false, false, false, false, ' '},
      {"/", 53, false, false, false, false, '/'},
      {"?", 53, false, true, false, false, '?'},
      {"\"", 40, false, true, false, false, '"'},
      {"~", 41, false, true, false, false, '~'},
      {"\\", 43, false, false, false, false, '\\'},
      {"{{", 26, false, true, false, false, '{'},
      {"}", 27, false, true, false, false, '}'},
      {"{Enter}", 28, false, false, false, false, 0},
      {"{enter}", 28, false, false, false, false, 0},
      {"{KpEnter}", 28, true, false, false, false, 0},
      {"{Up}", 72, true, false, false, false, 0},
      {"{Down}", 80, true, false, false, false, 0},
      {"{Left}", 75, true, false, false, false, 0},
      {"{Right}", 77, true, false, false, false, 0},
      {"{Kp8}", 72, false, false, false, false, '8', true},
      {"{Kp2}", 80, false, false, false, false, '2', true},
      {"{Backspace}", 14, false, false, false, false, 0},
      {"{Esc}", 1, false, false, false, false, 0},
      {"{Tab}", 15, false, false, false, false, 0},
      {"{Home}", 71, true, false, false, false, 0},
      {"{End}", 79, true, false, false, false, 0},
      {"{Del}", 83, true, false, false, false, 0},
      {"{F1}", 59, false, false, false, false, 0},
      {"{F10}", 68, false, false, false, false, 0},
      {"{F11}", 87, false, false, false, false, 0},
      {"{F12}", 88, false, false, false, false, 0},
      {"{Shift+Enter}", 28, false, true, false, false, 0},
      {"{Ctrl+Enter}", 28, false, false, true, false, 0},
      {"{Alt+Enter}", 28, false, false, false, true, 0},
      {"{Shift+Kp8}", 72, false, true, false, false, 0},
      {"{Shift+q}", 16, false, true, false, false, 'Q'},
      {"{Ctrl+C}", 46, false, false, true, false, 0},
      {"{Alt+x}", 45, false, false, false, true, 0},
      {"{Ctrl+Alt+Del}", 83, true, false, true, true, 0},
  };
  for (const StrokeCase& c : cases) {
    const KeyScript script = ParseKeyScript(c.token);
    // These two sizes are asserted, not just expected, because the line after them indexes the
    // first stroke of the first group.
    ASSERT_EQ(script.groups.size(), 1u) << c.token;
    ASSERT_EQ(script.groups[0].size(), 1u) << c.token;
    const ScriptedStroke& stroke = script.groups[0][0];
    EXPECT_EQ(stroke.press.scanCode, c.scanCode) << c.token;
    EXPECT_EQ(stroke.press.extended, c.extended) << c.token;
    EXPECT_EQ(stroke.press.shift, c.shift) << c.token;
    EXPECT_EQ(stroke.press.ctrl, c.ctrl) << c.token;
    EXPECT_EQ(stroke.press.alt, c.alt) << c.token;
    EXPECT_EQ(stroke.character, c.character) << c.token;
    EXPECT_EQ(stroke.characterNeedsNumLock, c.needsNumLock) << c.token;
    EXPECT_FALSE(stroke.togglesNumLock || stroke.togglesCapsLock || stroke.togglesScrollLock)
        << c.token;
  }
}

TEST(KeyScriptTest, PrintableAsciiAllTypesItself) {
  std::string all;
  for (char c = ' '; c <= '~'; ++c) {
    all += c;
    // A single opening brace would start a named token, so it is written twice. The script is
    // therefore 96 characters long but gives 95 strokes.
    if (c == '{') all += c;
  }
  const KeyScript script = ParseKeyScript(all);
  ASSERT_EQ(script.groups.size(), 1u);
  ASSERT_EQ(script.groups[0].size(), 95u);
  for (int i = 0; i < 95; ++i) {
    const ScriptedStroke& stroke = script.groups[0][i];
    // Strokes keep the script's order, so stroke 33 must type character 32 + 33 = 65, an 'A'.
    EXPECT_EQ(stroke.character, ' ' + i);
    EXPECT_GT(stroke.press.scanCode, 0) << static_cast<char>(' ' + i);
  }
}

TEST(KeyScriptTest, LocksToggleAndTypeNothing) {
  const KeyScript script = ParseKeyScript("{NumLock}{CapsLock}{ScrollLock}");
  ASSERT_EQ(script.groups.size(), 1u);
  const auto& strokes = script.groups[0];
  ASSERT_EQ(strokes.size(), 3u);
  // Each stroke is checked for its own flag and for the absence of the next lock's, going round
  // from Scroll Lock to Num Lock.
  EXPECT_TRUE(strokes[0].togglesNumLock && !strokes[0].togglesCapsLock);
  EXPECT_TRUE(strokes[1].togglesCapsLock && !strokes[1].togglesScrollLock);
  EXPECT_TRUE(strokes[2].togglesScrollLock && !strokes[2].togglesNumLock);
  for (const auto& stroke : strokes) EXPECT_EQ(stroke.character, 0);
}

TEST(KeyScriptTest, WaitSplitsTheScriptIntoGroups) {
  const struct {
    const char* script;
    // Every wait ends a group even if it is empty, so n waits give n + 1 groups, and an empty
    // script still has one.
    std::vector<std::size_t> groupSizes;
  } cases[] = {
      {"", {0}},
      {"ab", {2}},
      {"{wait}", {0, 0}},
      {"ab{wait}{Enter}{wait}{wait}x", {2, 1, 0, 1}},
      {"{Wait}q{WAIT}", {0, 1, 0}},
  };
  for (const auto& c : cases) {
    const KeyScript script = ParseKeyScript(c.script);
    ASSERT_EQ(script.groups.size(), c.groupSizes.size()) << c.script;
    for (std::size_t i = 0; i < c.groupSizes.size(); ++i) {
      EXPECT_EQ(script.groups[i].size(), c.groupSizes[i]) << c.script << " group " << i;
    }
  }
}

TEST(KeyScriptTest, MalformedScriptsAreRefusedNamingTokenAndPosition) {
  const struct {
    // A std::string, since one script holds a NUL byte that would end a plain C string after its
    // first letter.
    std::string script;
    // Positions count the script's characters from 1, with both braces of a doubled one and whole
    // wait tokens included: in the first case abc takes 1 to 3, the braces 4 and 5, d 6, so {Foo}
    // starts at 7.
    const char* message;
  } cases[] = {
      {"abc{{d{Foo}", "bad key script token \"{Foo}\" at position 7"},
      {"{}", "bad key script token \"{}\" at position 1"},
      {"ab{Enter", "bad key script token \"{Enter\" at position 3"},
      {"{", "bad key script token \"{\" at position 1"},
      {"x\ty", "bad key script token \"\\x09\" at position 2"},
      {"\xC3\xA9", "bad key script token \"\\xC3\" at position 1"},
      {std::string("a\0b", 3), "bad key script token \"\\x00\" at position 2"},
      {"{Shift+NumLock}", "bad key script token \"{Shift+NumLock}\" at position 1"},
      {"{Ctrl+wait}", "bad key script token \"{Ctrl+wait}\" at position 1"},
      {"{Shift+1}", "bad key script token \"{Shift+1}\" at position 1"},
      {"{Shift+}", "bad key script token \"{Shift+}\" at position 1"},
      {"{Meta+a}", "bad key script token \"{Meta+a}\" at position 1"},
      {"{a}", "bad key script token \"{a}\" at position 1"},
      {"{F13}", "bad key script token \"{F13}\" at position 1"},
      {"ok{wait}{Enter }", "bad key script token \"{Enter }\" at position 9"},
  };
  for (const auto& c : cases) {
    try {
      ParseKeyScript(c.script);
      // Reached only if the parser returns normally; the failure is recorded and the loop goes on
      // to the remaining scripts.
      ADD_FAILURE() << "accepted: " << c.script;
    } catch (const Refusal& refusal) {
      EXPECT_EQ(std::string(refusal.what()), c.message) << c.script;
    }
  }
}

}  // namespace
}  // namespace vexa::test
