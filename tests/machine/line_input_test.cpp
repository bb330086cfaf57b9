// ReadLine: the editing keys, the echo on the screen, and where the line may go.
#include <gtest/gtest.h>

#include <string>

#include "machine/services.h"
#include "tests/support/test_hosts.h"

namespace vexa::test {
namespace {

using LineInputTest = MachineTest;

struct EditCase {
  std::string keys;  // key script tokens, ended by Enter
  std::string line;  // what ReadLine returns, and what the screen shows
};

const EditCase kEditCases[] = {
    {"hello{Enter}", "hello"},
    {"abc{Backspace}{Enter}", "ab"},
    {"abc{Left}{Left}X{Enter}", "aXbc"},
    {"abc{Home}{Del}{Enter}", "bc"},
    {"abc{Home}{Right}{Backspace}{Enter}", "bc"},
    {"abc{Left}{Left}{End}d{Enter}", "abcd"},
    {"abc{Left}{Del}{Enter}", "ab"},
    {"abcdef{Esc}xy{Enter}", "xy"},
    {"{Backspace}{Left}{Del}{Home}a{Enter}", "a"},
    {"ab{Right}{Right}c{Enter}", "abc"},
    {"ab{KpEnter}", "ab"},
    {"a{F1}{Up}{Down}{Tab}b{Enter}", "ab"},
    {"{Kp8}x{Kp2}{Enter}", "x"},
    {"{NumLock}1{Kp8}{Kp2}{Enter}", "182"},
    {"{Shift+a}{Ctrl+b}{Alt+c}d{Enter}", "Ad"},
    {"a{{b} ~{Enter}", "a{b} ~"},
    {"{Enter}", ""},
};

// Runs one case with all its keys already queued, then with every key arriving
// on its own wake (so each change is drawn before the next one comes).
void ExpectEdit(const EditCase& c, bool keyByKey) {
  ResetRunState();
  if (keyByKey) {
    InstallHost(std::make_unique<GroupPerWakeHost>(OneGroupPerStroke(c.keys)));
  } else {
    HeadlessSettings settings;
    settings.keys = ParseKeyScript(c.keys);
    InstallHost(MakeHeadlessHost(std::move(settings)));
  }
  const std::string how = keyByKey ? " (key by key)" : " (all queued)";
  EXPECT_EQ(ReadLine(), c.line) << c.keys << how;
  EXPECT_EQ(TextRow(1), c.line + std::string(kTextColumns - c.line.size(), ' ')) << c.keys << how;
  EXPECT_EQ(CurrentCursor(), (TextCursor{2, 1})) << c.keys << how;
}

TEST_F(LineInputTest, EditingKeysGiveTheLineAndItsEcho) {
  for (const EditCase& c : kEditCases) {
    ExpectEdit(c, false);
    ExpectEdit(c, true);
  }
}

TEST_F(LineInputTest, EchoesAtTheCursorInTheTextColour) {
  PrintText("Name? ", false);
  SetTextColor(14);
  InstallHost(std::make_unique<GroupPerWakeHost>("Bob{wait}{Enter}"));
  EXPECT_EQ(ReadLine(), "Bob");
  EXPECT_EQ(TextRow(1).substr(0, 10), "Name? Bob ");
  EXPECT_EQ(TheMachine().text.cells[6].attribute, 14);
  EXPECT_EQ(TheMachine().text.cells[8].attribute, 14);
}

TEST_F(LineInputTest, CursorIsShownOnlyWhileTheLineIsRead) {
  auto host = std::make_unique<TimedKeysHost>(std::vector<TimedKey>{{0, Key(scan::kEnter), 0}});
  const TimedKeysHost& timed = *host;
  InstallHost(std::move(host));
  ReadLine();
  EXPECT_TRUE(timed.readingLineWhileWaiting);
  EXPECT_FALSE(TheMachine().readingLine);
  EXPECT_THROW(ReadLine(), ScriptExhausted);
  EXPECT_FALSE(TheMachine().readingLine);
}

TEST_F(LineInputTest, LineStopsAt255Characters) {
  HeadlessSettings settings;
  settings.keys = ParseKeyScript(std::string(300, 'q') + "{Enter}");
  InstallHost(MakeHeadlessHost(std::move(settings)));
  EXPECT_EQ(ReadLine(), std::string(255, 'q'));
  EXPECT_EQ(CurrentCursor(), (TextCursor{5, 1}));  // 255 cells end on row 4
}

TEST_F(LineInputTest, LineNeverScrollsTheScreenWhileItIsRead) {
  const struct {
    ScreenMode mode;
    int lastRow;
  } screens[] = {{ScreenMode::kText, kTextRows}, {ScreenMode::kGraphics, kGraphicsTextRows}};
  for (const auto& screen : screens) {
    TheMachine().mode = screen.mode;
    LocateCursor(screen.lastRow, 75);  // six cells left: the last one stays free
    InstallHost(std::make_unique<GroupPerWakeHost>("abcdefgh{wait}{Backspace}{wait}z{Enter}"));
    EXPECT_EQ(ReadLine(), "abcdz");
    // Only Enter on the last row scrolls, once: the line is now one row up.
    EXPECT_EQ(CurrentCursor(), (TextCursor{screen.lastRow, 1}));
  }
  EXPECT_EQ(TextRow(kTextRows - 1).substr(74), "abcdz ");
}

}  // namespace
}  // namespace vexa::test
