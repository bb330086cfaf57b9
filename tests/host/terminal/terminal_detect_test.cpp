// What the terminals' answers tell, which mode that chooses, and where each
// screen goes at each size.
#include "host/terminal/terminal_detect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/terminal/terminal_layout.h"
#include "machine/failure.h"

namespace vexa::test {
namespace {

// Checks the path from a terminal's raw answers to what is drawn in it: bytes become capabilities,
// capabilities and an optional forced setting become a mode, and mode, screen and size become a
// plan or a notice. This helper does the first step for the table of terminals: the input parser
// splits the bytes into events, the replies among them go to the detection, and the window size
// comes in last, when the capabilities are asked for. The later tests build their capabilities and
// sizes by hand, so each stage is checked on its own and nothing needs a real terminal.
TerminalCapabilities Told(const std::string& answers, const WindowSize& window) {
  TerminalInput input;
  std::vector<TerminalEvent> events;
  input.Feed(answers, {}, events);
  TerminalDetection detection;
  for (const TerminalEvent& event : events) {
    // The parser's events are not all replies; other kinds carry nothing for the detection and are
    // passed over.
    if (event.kind == TerminalEvent::Kind::kReply) detection.Take(event.reply);
  }
  return detection.Capabilities(window);
}

TEST(TerminalDetection, TheTerminalsTriedAreToldApartByTheirAnswers) {
  struct Case {
    const char* name;
    std::string answers;
    // Columns, rows, then the window's width and height in pixels; zeros stand for a kernel that
    // tells no pixels.
    WindowSize window;
    // Compared as a whole, so a field a row leaves out must come back at its default.
    TerminalCapabilities expected;
  };
  // Cell sizes come from a direct report or from pixels divided by cells, remainder dropped. The
  // graphics geometry gives width first: 660 / 107 is 6 and 520 / 38 is 13. The replies ending in
  // t give height first: 6;16;8 is a cell 8 wide and 16 high, and 4;500;800 over 100 x 25 cells
  // gives 8 x 20. For tmux the window's own pixels serve: 640 / 80 is 8 and 384 / 24 is 16.
  const Case cases[] = {
      // xterm -ti vt340 answers only the graphics geometry and DA1; its
      // window's pixels (borders included) give the same 6 x 13 cells.
      {"xterm -ti vt340",
       "\x1b[?2;0;660;520S\x1b[?63;1;2;4;6;9;15;16;22;28c",
       {107, 38, 664, 524},
       {.answered = true, .sixel = true, .cellWidth = 6, .cellHeight = 13}},
      {"xterm -ti vt340 with no pixels from the kernel",
       "\x1b[?2;0;660;520S\x1b[?63;1;2;4;6;9;15;16;22;28c",
       {107, 38, 0, 0},
       {.answered = true, .sixel = true, .cellWidth = 6, .cellHeight = 13}},
      {"plain xterm", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", {80, 24, 0, 0}, {.answered = true}},
      {"mlterm",
       "\x1b[4;480;560t\x1b[6;16;8t\x1b[?63;1;2;3;4;6;7;15;18;22;29c",
       {70, 30, 0, 0},
       {.answered = true, .sixel = true, .cellWidth = 8, .cellHeight = 16}},
      {"kitty",
       "\x1b_Gi=31;OK\x1b\\\x1b[?0u\x1b[6;20;10t\x1b[4;540;720t\x1b[?62;c",
       {72, 27, 720, 540},
       {.answered = true,
        .kittyGraphics = true,
        .kittyKeyboard = true,
        .cellWidth = 10,
        .cellHeight = 20}},
      // A text area size alone is shared among the cells.
      {"text area only",
       "\x1b[4;500;800t\x1b[?62;4c",
       {100, 25, 0, 0},
       {.answered = true, .sixel = true, .cellWidth = 8, .cellHeight = 20}},
      // tmux: no graphics; the pixels it invents do not matter then.
      {"tmux",
       "\x1b[?1;2c",
       {80, 24, 640, 384},
       {.answered = true, .cellWidth = 8, .cellHeight = 16}},
      {"a graphics error",
       "\x1b_Gi=31;EINVAL:bad\x1b\\\x1b[?62;c",
       {80, 24, 0, 0},
       {.answered = true}},
      // The first value is the class, not an attribute.
      {"class 4 is no sixel", "\x1b[?4;6c", {80, 24, 0, 0}, {.answered = true}},
      {"silence", "", {80, 24, 0, 0}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Told(c.answers, c.window), c.expected) << c.name;
  }
}

// A cell size reply leaves the detection waiting although it tells something useful; the device
// attributes complete it even when other queries got no answer.
TEST(TerminalDetection, TheDeviceAttributesAnswerEndsIt) {
  TerminalDetection detection;
  detection.Take({TerminalReply::Kind::kCellPixels, {20, 10}, {}});
  EXPECT_FALSE(detection.Complete());
  detection.Take({TerminalReply::Kind::kDeviceAttributes, {62, 0}, {}});
  EXPECT_TRUE(detection.Complete());
}

TEST(TerminalDetection, TheQueriesEndWithTheDeviceAttributes) {
  const std::string queries = DetectionQueries();
  // Every terminal answers DA1 and in order: asked last, its answer is the last.
  EXPECT_TRUE(queries.ends_with("\x1b[c"));
  // The query is three bytes long, so its first occurrence must also be the one at the end. An
  // earlier copy would pass the check above, yet its answer would complete the detection before
  // the other replies were in.
  EXPECT_EQ(queries.find("\x1b[c"), queries.size() - 3);
  // The action a=q asks whether the image could be taken without showing it; the id 31 comes back
  // in the answer, as in the kitty rows above.
  EXPECT_NE(queries.find("\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"), std::string::npos);
  for (const char* query : {"\x1b[16t", "\x1b[14t", "\x1b[?2;1;0S", "\x1b[?u"}) {
    // Adding 1 skips the escape byte, which would otherwise go raw into the failure message.
    EXPECT_NE(queries.find(query), std::string::npos) << query + 1;
  }
}

// Unset and empty both mean that nothing is forced. Names match exactly: another case, a shortened
// name or a trailing space is refused rather than falling back to detection.
TEST(TerminalMode, VexaTerminalForcesAModeOrIsRefused) {
  EXPECT_EQ(ReadTerminalMode(std::nullopt), std::nullopt);
  EXPECT_EQ(ReadTerminalMode(""), std::nullopt);
  EXPECT_EQ(ReadTerminalMode("kitty"), TerminalMode::kKitty);
  EXPECT_EQ(ReadTerminalMode("sixel"), TerminalMode::kSixel);
  EXPECT_EQ(ReadTerminalMode("blocks"), TerminalMode::kBlocks);
  EXPECT_EQ(ReadTerminalMode("text"), TerminalMode::kText);
  for (const char* bad : {"Kitty", "six", "blocks ", "auto"}) {
    try {
      ReadTerminalMode(std::string(bad));
      // Reached when nothing was thrown; without it a wrongly accepted name would pass the test
      // unnoticed.
      ADD_FAILURE() << bad << " was taken";
    } catch (const Refusal& refusal) {
      EXPECT_EQ(std::string(refusal.what()),
                std::string("VEXA_TERMINAL must be \"kitty\", \"sixel\", "
                            "\"blocks\" or \"text\", not \"") +
                    bad + "\"");
    }
  }
}

TEST(TerminalMode, TheBestPictureTheTerminalOffersIsChosen) {
  const TerminalCapabilities kitty{
      .answered = true, .kittyGraphics = true, .cellWidth = 10, .cellHeight = 20};
  const TerminalCapabilities sixel{
      .answered = true, .sixel = true, .cellWidth = 6, .cellHeight = 13};
  const TerminalCapabilities both{
      .answered = true, .sixel = true, .kittyGraphics = true, .cellWidth = 10, .cellHeight = 20};
  // The cell size stays unknown here, which rules sixel out when the mode is chosen freely.
  const TerminalCapabilities sixelOfUnknownCells{.answered = true, .sixel = true};
  const TerminalCapabilities nothing{};
  EXPECT_EQ(ChooseTerminalMode(std::nullopt, kitty), TerminalMode::kKitty);
  EXPECT_EQ(ChooseTerminalMode(std::nullopt, both), TerminalMode::kKitty);
  EXPECT_EQ(ChooseTerminalMode(std::nullopt, sixel), TerminalMode::kSixel);
  EXPECT_EQ(ChooseTerminalMode(std::nullopt, sixelOfUnknownCells), TerminalMode::kBlocks);
  EXPECT_EQ(ChooseTerminalMode(std::nullopt, nothing), TerminalMode::kBlocks);
  // A forced mode wins over the capabilities, even where the terminal did not offer it or, as with
  // kitty below, answered nothing at all.
  EXPECT_EQ(ChooseTerminalMode(TerminalMode::kSixel, kitty), TerminalMode::kSixel);
  EXPECT_EQ(ChooseTerminalMode(TerminalMode::kText, kitty), TerminalMode::kText);
  EXPECT_EQ(ChooseTerminalMode(TerminalMode::kKitty, nothing), TerminalMode::kKitty);
}

TEST(ScreenPlan, EachScreenGoesWhereItFitsWholeAndNeverScrolls) {
  using Kind = ScreenPlan::Kind;
  struct Case {
    const char* name;
    ScreenMode screen;
    TerminalMode mode;
    // Columns, rows, then the cell's width and height in pixels, zeros where these are unknown.
    TerminalSize size;
    ScreenPlan expected;
  };
  const ScreenMode text = ScreenMode::kText;
  const ScreenMode graphics = ScreenMode::kGraphics;
  // Rows and columns count from 1, and centring halves the spare cells rounding down: at 107 x 38
  // the text has 27 columns and 13 rows spare, so it starts at column 14, row 7. Sixel gives up
  // one row first: 37 rows of 13 pixels leave 36 x 13 = 468 for the height, 468 x 4 / 3 = 624 for
  // the width, which is 104 cells, and column 2. In the big terminal that row counts in centring
  // too: (59 - 30) / 2 is 14, so row 15. Half blocks at 80 x 24 have 48 pixels of height, hence 64
  // x 48 from column 9.
  const Case cases[] = {
      // The text screen: exactly 80 x 25, centred in more.
      {"text at 80 x 25", text, TerminalMode::kSixel, {80, 25, 6, 13}, {.kind = Kind::kText}},
      {"text at 107 x 38",
       text,
       TerminalMode::kKitty,
       {107, 38, 10, 20},
       {.kind = Kind::kText, .row = 7, .column = 14}},
      {"text at 79 x 25",
       text,
       TerminalMode::kBlocks,
       {79, 25, 0, 0},
       {.kind = Kind::kTooSmall, .neededColumns = 80, .neededRows = 25}},
      {"text at 80 x 24",
       text,
       TerminalMode::kText,
       {80, 24, 0, 0},
       {.kind = Kind::kTooSmall, .neededColumns = 80, .neededRows = 25}},
      // Sixel: 640 x 480 at 1:1 where the rows below it leave one row free.
      {"sixel at 107 x 38",
       graphics,
       TerminalMode::kSixel,
       {107, 38, 6, 13},
       {.kind = Kind::kSixel, .picture = {640, 480}, .cellHeight = 13}},
      {"sixel at 107 x 37 scaled to fit",
       graphics,
       TerminalMode::kSixel,
       {107, 37, 6, 13},
       {.kind = Kind::kSixel, .column = 2, .picture = {624, 468}, .cellHeight = 13}},
      {"sixel at 80 x 24 of 10 x 20",
       graphics,
       TerminalMode::kSixel,
       {80, 24, 10, 20},
       {.kind = Kind::kSixel, .column = 10, .picture = {613, 460}, .cellHeight = 20}},
      {"sixel in a big terminal, centred",
       graphics,
       TerminalMode::kSixel,
       {200, 60, 8, 16},
       {.kind = Kind::kSixel, .row = 15, .column = 61, .picture = {640, 480}, .cellHeight = 16}},
      // Kitty's images do not move the cursor: every row can take the picture.
      {"kitty at 64 x 24 of 10 x 20",
       graphics,
       TerminalMode::kKitty,
       {64, 24, 10, 20},
       {.kind = Kind::kKitty, .picture = {640, 480}, .cellHeight = 20}},
      {"kitty at 60 x 24 scaled",
       graphics,
       TerminalMode::kKitty,
       {60, 24, 10, 20},
       {.kind = Kind::kKitty, .picture = {600, 450}, .cellHeight = 20}},
      // Forced on a terminal that tells no cell size: 8 x 16 cells are assumed.
      {"sixel forced, cells unknown",
       graphics,
       TerminalMode::kSixel,
       {80, 31, 0, 0},
       {.kind = Kind::kSixel, .picture = {640, 480}, .cellHeight = 16}},
      // Half blocks: two pixels a cell, the shape kept, never enlarged.
      {"blocks at 160 x 60",
       graphics,
       TerminalMode::kBlocks,
       {160, 60, 0, 0},
       {.kind = Kind::kHalfBlocks, .picture = {160, 120}}},
      {"blocks at 80 x 24",
       graphics,
       TerminalMode::kBlocks,
       {80, 24, 0, 0},
       {.kind = Kind::kHalfBlocks, .column = 9, .picture = {64, 48}}},
      {"blocks at 200 x 75",
       graphics,
       TerminalMode::kBlocks,
       {200, 75, 0, 0},
       {.kind = Kind::kHalfBlocks, .picture = {200, 150}}},
      {"blocks at 700 x 300",
       graphics,
       TerminalMode::kBlocks,
       {700, 300, 0, 0},
       {.kind = Kind::kHalfBlocks, .row = 31, .column = 31, .picture = {640, 480}}},
      {"text only", graphics, TerminalMode::kText, {80, 24, 0, 0}, {.kind = Kind::kNotShown}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlanScreen(c.screen, c.mode, c.size), c.expected) << c.name;
  }
}

TEST(ScreenPlan, NoticesSayWhatIsMissing) {
  const TerminalSize small{70, 20, 0, 0};
  // The size comes in beside the plan because the plan holds the cells needed, while the sentence
  // also names the cells there are.
  EXPECT_EQ(NoticeText(PlanScreen(ScreenMode::kText, TerminalMode::kSixel, small), small),
            "This screen needs a terminal of at least 80 x 25 cells; this one has 70 x 20.");
  // The same small terminal, but the notice blames the setting and not the size: in text mode a
  // larger window would not bring the picture.
  EXPECT_EQ(NoticeText(PlanScreen(ScreenMode::kGraphics, TerminalMode::kText, small), small),
            "A graphics screen is showing; VEXA_TERMINAL=text draws no pictures.");
}

}  // namespace
}  // namespace vexa::test
