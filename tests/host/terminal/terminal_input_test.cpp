// The terminal's bytes as the PC keys, characters, requests and answers they are,
// in each keyboard mode a terminal may be in, read in any pieces.
#include "host/terminal/terminal_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/services.h"
#include "tests/host/terminal/told_events.h"

namespace vexa::test {
namespace {

using Kind = TerminalEvent::Kind;
using Clock = TerminalInput::Clock;

std::string Decoded(const std::string& bytes) {
  TerminalInput input;
  std::vector<TerminalEvent> events;
  const Clock::time_point now{};
  input.Feed(bytes, now, events);
  input.Expire(now + TerminalInput::kSequenceTimeout, events);
  return ToldAll(events);
}

struct InputCase {
  const char* name;
  std::string bytes;
  std::string expected;
};

void ExpectCases(const std::vector<InputCase>& cases) {
  for (const InputCase& c : cases) {
    EXPECT_EQ(Decoded(c.bytes), c.expected) << c.name;
  }
}

TEST(TerminalInput, BytesOfAPlainTerminalAreThePcKeysTheyWereTypedWith) {
  ExpectCases({
      // Printable characters: the key of a US keyboard, then the character.
      {"a", "a", "key 30; char 97"},
      {"A", "A", "key 30 shift; char 65"},
      {"digit", "7", "key 8; char 55"},
      {"shifted digit", "!", "key 2 shift; char 33"},
      {"blank", " ", "key 57; char 32"},
      {"comma and backslash", ",\\", "key 51; char 44; key 43; char 92"},
      // Editing keys type no character.
      {"Enter is CR", "\r", "key 28"},
      {"LF is Enter too", "\n", "key 28"},
      {"Backspace as DEL", "\x7f", "key 14"},
      {"Backspace as BS", "\b", "key 14"},
      {"Tab", "\t", "key 15"},
      {"Shift+Tab", "\x1b[Z", "key 15 shift"},
      // Ctrl with a letter: that letter's key with Ctrl.
      {"Ctrl+A", "\x01", "key 30 ctrl"},
      {"Ctrl+Space", std::string(1, '\0'), "key 57 ctrl"},
      {"Ctrl+]", "\x1d", "key 27 ctrl"},
      // Ctrl+C and Ctrl+Z are requests, not keys.
      {"Ctrl+C", "\x03", "stop"},
      {"Ctrl+Z", "\x1a", "suspend"},
      // Alt: ESC before the key; it types nothing.
      {"Alt+a",
       "\x1b"
       "a",
       "key 30 alt"},
      {"Alt+Enter", "\x1b\r", "key 28 alt"},
      // The cursor block, in normal and application cursor mode: extended.
      {"Up", "\x1b[A", "key 72 ext"},
      {"Down", "\x1b[B", "key 80 ext"},
      {"Right, Left", "\x1b[C\x1b[D", "key 77 ext; key 75 ext"},
      {"Up in application mode", "\x1bOA", "key 72 ext"},
      {"Ctrl+Up", "\x1b[1;5A", "key 72 ext ctrl"},
      {"Shift+Alt+Down", "\x1b[1;4B", "key 80 ext shift alt"},
      {"Home, all its forms", "\x1b[H\x1bOH\x1b[1~\x1b[7~",
       "key 71 ext; key 71 ext; key 71 ext; key 71 ext"},
      {"End, all its forms", "\x1b[F\x1bOF\x1b[4~\x1b[8~",
       "key 79 ext; key 79 ext; key 79 ext; key 79 ext"},
      {"Insert, Delete, Page Up, Page Down", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
       "key 82 ext; key 83 ext; key 73 ext; key 81 ext"},
      {"Ctrl+Delete", "\x1b[3;5~", "key 83 ext ctrl"},
      {"the keypad's 5 with Num Lock off", "\x1b[E", "key 76"},
      // Function keys in xterm's, rxvt's and the console's forms.
      {"F1-F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", "key 59; key 60; key 61; key 62"},
      {"F1-F4 as CSI n ~", "\x1b[11~\x1b[14~", "key 59; key 62"},
      {"Shift+F1", "\x1b[1;2P", "key 59 shift"},
      {"F5-F12", "\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~",
       "key 63; key 64; key 68; key 87; key 88"},
      {"console F1, F5", "\x1b[[A\x1b[[E", "key 59; key 63"},
      // Esc itself, alone or twice.
      {"Esc", "\x1b", "key 1"},
      {"Esc Esc", "\x1b\x1b", "key 1; key 1"},
      {"Esc, then Up", "\x1b\x1b[A", "key 1; key 72 ext"},
  });
}

TEST(TerminalInput, TextOutsideAsciiIsTheCodePageCharacterItIs) {
  ExpectCases({
      {"e acute", "\xc3\xa9", "char 130"},
      {"pound sign", "\xc2\xa3", "char 156"},
      {"shade", "\xe2\x96\x91", "char 176"},
      // Not in the code page, or not UTF-8: dropped, and the rest still read.
      {"euro sign",
       "\xe2\x82\xac"
       "a",
       "key 30; char 97"},
      {"a stray continuation byte",
       "\x80"
       "b",
       "key 48; char 98"},
      {"an overlong form",
       "\xc0\xaf"
       "c",
       "key 46; char 99"},
      {"a lead byte cut off by a key",
       "\xc3"
       "a",
       "key 30; char 97"},
  });
}

TEST(TerminalInput, TheApplicationKeypadTellsItsEnterOperatorsAndDigits) {
  ExpectCases({
      {"keypad Enter", "\x1bOM", "key 28 ext"},
      {"keypad /", "\x1bOo", "key 53 ext; char 47"},
      {"keypad *", "\x1bOj", "key 55; char 42"},
      {"keypad -", "\x1bOm", "key 74; char 45"},
      {"keypad +", "\x1bOk", "key 78; char 43"},
      {"keypad point", "\x1bOn", "key 83 num; char 46"},
      {"keypad 8 and 2, Num Lock on", "\x1bOx\x1bOr", "key 72 num; char 56; key 80 num; char 50"},
      {"keypad 0", "\x1bOp", "key 82 num; char 48"},
      // The main block's Enter is still CR.
      {"Enter", "\r", "key 28"},
  });
}

TEST(TerminalInput, KittysKeyboardProtocolTellsTheKeypadFromTheCursorBlock) {
  ExpectCases({
      {"keypad Enter", "\x1b[57414u", "key 28 ext"},
      {"keypad Up", "\x1b[57419u", "key 72"},
      {"keypad Down", "\x1b[57420u", "key 80"},
      {"cursor block Up", "\x1b[A", "key 72 ext"},
      {"keypad 8 with Num Lock", "\x1b[57407;129u", "key 72 num; char 56"},
      {"keypad 2", "\x1b[57401u", "key 80 num; char 50"},
      {"keypad Home, Delete, Begin", "\x1b[57423u\x1b[57426u\x1b[57427u", "key 71; key 83; key 76"},
      {"keypad /", "\x1b[57410u", "key 53 ext; char 47"},
      {"keypad equals: no PC key", "\x1b[57415u", ""},
      {"Esc", "\x1b[27u", "key 1"},
      {"Enter, Tab, Backspace as codes", "\x1b[13u\x1b[9u\x1b[127u", "key 28; key 15; key 14"},
      {"Shift+Enter", "\x1b[13;2u", "key 28 shift"},
      {"Ctrl+A", "\x1b[97;5u", "key 30 ctrl"},
      {"Alt+a", "\x1b[97;3u", "key 30 alt"},
      {"Ctrl+Shift+a", "\x1b[97;6u", "key 30 shift ctrl"},
      {"Caps Lock reported", "\x1b[13;65u", "key 28 caps"},
      {"Ctrl+C", "\x1b[99;5u", "stop"},
      {"Ctrl+Z", "\x1b[122;5u", "suspend"},
      {"Ctrl+Alt+C is a key", "\x1b[99;7u", "key 46 ctrl alt"},
      {"Ctrl+Shift+C is a key, the copy key", "\x1b[99;6u", "key 46 shift ctrl"},
      // Event types, where the terminal reports them: a release is nothing.
      {"repeat", "\x1b[57419;1:2u", "key 72 repeat"},
      {"release", "\x1b[57419;1:3u\x1b[13;1:3u", ""},
      {"keys the PC had not", "\x1b[57376u\x1b[57441u", ""},
      // xterm's modifyOtherKeys form.
      {"modifyOtherKeys Ctrl+Enter", "\x1b[27;5;13~", "key 28 ctrl"},
      {"modifyOtherKeys Ctrl+C", "\x1b[27;5;99~", "stop"},
      {"modifyOtherKeys Ctrl+Z", "\x1b[27;5;122~", "suspend"},
      {"modifyOtherKeys Ctrl+Shift+C, the copy key", "\x1b[27;6;67~", "key 46 shift ctrl"},
      {"modifyOtherKeys Shift+B", "\x1b[27;2;66~", "key 48 shift; char 66"},
      {"modifyOtherKeys Alt+q", "\x1b[27;3;113~", "key 16 alt"},
  });
}

TEST(TerminalInput, AnswersToTheQueriesAreRepliesAmongTheKeys) {
  ExpectCases({
      {"xterm -ti vt340's attributes", "\x1b[?63;1;2;4;6;9;15;16;22;28c",
       "reply da 63 1 2 4 6 9 15 16 22 28"},
      {"kitty's attributes", "\x1b[?62;c", "reply da 62 0"},
      {"tmux's attributes", "\x1b[?1;2c", "reply da 1 2"},
      {"kitty's graphics answer", "\x1b_Gi=31;OK\x1b\\", "reply kitty-graphics 'i=31;OK'"},
      {"a graphics error", "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\",
       "reply kitty-graphics 'i=31;ENOTSUPPORTED:no'"},
      {"keyboard flags", "\x1b[?0u", "reply kitty-keyboard 0"},
      {"cell size", "\x1b[6;20;10t", "reply cell 20 10"},
      {"text area size", "\x1b[4;480;800t", "reply area 480 800"},
      {"graphics geometry", "\x1b[?2;0;660;520S", "reply geometry 0 660 520"},
      // What nobody asked for is nothing.
      {"secondary attributes", "\x1b[>41;379;0c", ""},
      {"a colour answer", "\x1b]11;rgb:0000/0000/0000\x07", ""},
      {"a DCS answer", "\x1bP1$r0m\x1b\\", ""},
      {"window position", "\x1b[3;0;0t", ""},
      // Keys before and after keep their order around an answer.
      {"keys around an answer", "a\x1b[?62;cb", "key 30; char 97; reply da 62 0; key 48; char 98"},
  });
}

// A stream of everything above, read in two pieces split at every byte, or a
// byte at a time, decodes exactly as when read whole: a cut-off sequence waits
// for its rest.
TEST(TerminalInput, APieceCutOffAtTheEndOfAReadWaitsForTheRest) {
  const std::string stream =
      "a\x1b[1;5A\x1bOM\x1b[57414u\xc3\xa9\x1b_Gi=31;OK\x1b\\\x1b[?63;1;4c\x1b[[B"
      "\x1b"
      "b\x1b[6;20;10t\xe2\x96\x91\x1b[27;5;13~\x1b]11;x\x07\x1b\x1b[A\r";
  const std::string whole = Decoded(stream);
  const Clock::time_point now{};
  for (std::size_t split = 1; split < stream.size(); ++split) {
    TerminalInput input;
    std::vector<TerminalEvent> events;
    input.Feed(stream.substr(0, split), now, events);
    input.Feed(stream.substr(split), now, events);
    EXPECT_EQ(ToldAll(events), whole) << "split at " << split;
  }
  TerminalInput input;
  std::vector<TerminalEvent> events;
  for (const char byte : stream) input.Feed(std::string(1, byte), now, events);
  EXPECT_EQ(ToldAll(events), whole);
  EXPECT_EQ(input.Deadline(), std::nullopt);
}

TEST(TerminalInput, ALoneEscIsEscOnlyOnceItsTimeIsUp) {
  TerminalInput input;
  std::vector<TerminalEvent> events;
  const Clock::time_point start{};
  input.Feed("\x1b", start, events);
  EXPECT_TRUE(events.empty());
  ASSERT_EQ(input.Deadline(), start + TerminalInput::kSequenceTimeout);
  input.Expire(start + TerminalInput::kSequenceTimeout - std::chrono::milliseconds(1), events);
  EXPECT_TRUE(events.empty()) << "given up on too early";
  // The rest of a sequence arriving in time makes it that sequence.
  input.Feed("[A", start + std::chrono::milliseconds(50), events);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(Told(events[0]), "key 72 ext");
  EXPECT_EQ(input.Deadline(), std::nullopt);

  events.clear();
  input.Feed("\x1b", start, events);
  input.Expire(start + TerminalInput::kSequenceTimeout, events);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(Told(events[0]), "key 1");
  EXPECT_EQ(input.Deadline(), std::nullopt);
}

TEST(TerminalInput, ASequenceCutOffForGoodIsDroppedAndWhatFollowsIsRead) {
  ExpectCases({
      // ESC and one byte more, given up on: Alt with that key, as typed.
      {"ESC [ given up on", "\x1b[", "key 26 alt"},
      {"ESC O given up on", "\x1bO", "key 24 shift alt"},
      // Longer pieces are dropped whole rather than typed as characters.
      {"a cut-off CSI", "\x1b[1;5", ""},
      {"a cut-off answer", "\x1b_Gi=31;O", ""},
      {"a cut-off character", "\xe2\x96", ""},
  });
  TerminalInput input;
  std::vector<TerminalEvent> events;
  const Clock::time_point start{};
  input.Feed("\x1b[1;5", start, events);
  input.Expire(start + TerminalInput::kSequenceTimeout, events);
  input.Feed("x", start + TerminalInput::kSequenceTimeout, events);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(Told(events[0]), "key 45");
  EXPECT_EQ(Told(events[1]), "char 120");
}

TEST(TerminalInput, AnOverlongSequenceIsSkippedToItsEndWithoutTypingIt) {
  // A string far longer than any answer: nothing of it is typed, nothing of it
  // waits, and what follows its end is read.
  TerminalInput input;
  std::vector<TerminalEvent> events;
  const Clock::time_point now{};
  input.Feed("\x1bP", now, events);
  for (int i = 0; i < 100; ++i) input.Feed(std::string(1000, 'x'), now, events);
  input.Feed("x\x1b", now, events);
  input.Feed("\\q", now, events);
  EXPECT_EQ(ToldAll(events), "key 16; char 113");
  // The same for a CSI with endless parameters.
  events.clear();
  input.Feed("\x1b[" + std::string(10000, '1'), now, events);
  input.Feed("1;1Az", now, events);
  EXPECT_EQ(ToldAll(events), "key 44; char 122");
}

}  // namespace
}  // namespace vexa::test
