// The loading screen and the title sequence, read from the snapshots of real runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/finder/finder_scenario.h"

namespace vexa::finder_test {
namespace {

// The echo cells as PrintNumber leaves them at a fixed place after each word in
// turn: nothing is cleared, so a shorter number leaves the tail of a longer one.
std::string EchoAfter(const std::vector<std::uint16_t>& words) {
  std::string cells;
  for (const std::uint16_t word : words) {
    const int n = static_cast<std::int16_t>(word);
    char printed[8];
    std::snprintf(printed, sizeof printed, "%c%d ", n < 0 ? '-' : ' ', n < 0 ? -n : n);
    const std::string form = printed;
    if (cells.size() < form.size()) cells.resize(form.size(), ' ');
    cells.replace(0, form.size(), form);
  }
  return cells;
}

std::u32string Widened(const std::string& ascii) {
  return {ascii.begin(), ascii.end()};
}

// The row of the loading screen holding a label in columns 1 to 19 and an echo from column 25.
std::string EchoRow(const std::string& label, const std::vector<std::uint16_t>& words) {
  std::string row = label;
  row.resize(24, ' ');
  return TextRow(Widened(row + EchoAfter(words)));
}

std::vector<std::uint16_t> EchoedGlyphWords() {
  std::vector<std::uint16_t> words;
  for (int glyph = 0; glyph < 7; ++glyph) {
    const auto& block = Pictures().glyphs[glyph].second.words;
    words.insert(words.end(), block.begin(), block.end());
  }
  return words;
}

TEST(LoadingScreen, TextBarAndEchoesAtItsPause) {
  const ScenarioResult result = RunVexwin({.groups = {"", "", "QUIT{Enter}"}});
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  const Snapshot& pause = result.snapshots.at(0);
  ASSERT_EQ(pause.Event(), "pause");
  EXPECT_EQ(pause.info.at("seconds"), 3);
  ASSERT_FALSE(pause.Graphics());

  // Row 1: the product line with the maker's notice, ending before the bar's frame.
  const std::string row1 = pause.TextRow(1);
  EXPECT_EQ(row1.substr(0, 15), "VexaWin 1.1beta");
  EXPECT_NE(row1.substr(15, 19).find_first_not_of(' '), std::string::npos) << "no maker's notice";
  const std::string banner = row1.substr(0, 34);
  const std::u32string bannerColumns = Widened(banner);
  const std::u32string bar = U"     │" + std::u32string(29, U'█') + U"│";
  const std::u32string scale = U"     └────┴────┴────┴────┴────┴────┘";
  const std::u32string labels = U"     0%            50%          100%";
  const std::vector<std::string> expected = {
      TextRow(bannerColumns + bar),
      TextRow(Widened(std::string(" -=Beta Control Monitor=-").append(9, ' ')) + scale),
      TextRow(Widened(std::string("Organizing Memory...").append(14, ' ')) + labels),
      TextRow(U" -Initializing String Allocations..."),
      TextRow(U" -Allocating Graphic Space..."),
      TextRow(U"   (1) 31000"),
      TextRow(U"   (2) 31000"),
      TextRow(U"   (3) 31000"),
      TextRow(U"   (4) 31000"),
      TextRow(U"Loading Text Engine..."),
      TextRow(U" -Bitmapped Font"),
      EchoRow("   (43)chars * (22)", EchoedGlyphWords()),
      TextRow(U" -Loading Graphic Sprites..."),
      EchoRow("   (1) 'panel'=2602", Pictures().panel.words),
      TextRow(U"   (2) 'i286'=702"),
      TextRow(U"   (3) 'i386'=702"),
      TextRow(U"   (4) 'i486'=702"),
      TextRow(U"Loading Vexa LumFinder for VexWin 2.0"),
  };
  for (int row = 1; row <= 25; ++row) {
    const std::string want = row <= 18 ? expected[row - 1] : TextRow(U"");
    EXPECT_EQ(pause.TextRow(row), want) << "row " << row;
  }
  EXPECT_EQ(pause.info.at("cursor"), nlohmann::json::array({19, 1}));
}

TEST(Title, SkippedByTheSwitchAnywhereInAnyCase) {
  struct Case {
    std::vector<std::string> arguments;
    bool skipped;
  };
  const Case cases[] = {
      {{"/nointro"}, true}, {{"/NoIntro"}, true},  {{"X/NOINTROX"}, true},
      {{"NOINTRO"}, false}, {{"-NOINTRO"}, false}, {{}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments[0]);
    // The third group goes to the title's pause or, when it is skipped, to the
    // prompt: either way QUIT reaches the prompt, since a key that ends a pause
    // stays queued for the next read.
    const ScenarioResult result =
        RunVexwin({.arguments = c.arguments, .groups = {"", "", "QUIT{Enter}"}});
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    ASSERT_GE(result.snapshots.size(), 3u);
    const Snapshot& second = result.snapshots[1];
    if (c.skipped) {
      EXPECT_EQ(second.Event(), "readline");
      EXPECT_EQ(result.snapshots.size(), 3u);
    } else {
      EXPECT_EQ(second.Event(), "pause");
      EXPECT_EQ(second.info.at("seconds"), 2);
      const Snapshot& prompt = result.snapshots.at(2);
      EXPECT_EQ(prompt.Event(), "readline");
      // The key cut the title's pause short.
      EXPECT_LT(prompt.Ticks() - second.Ticks(), 36);
    }
    EXPECT_EQ(result.Last().Event(), "exit");
  }
}

TEST(Title, RegistersPicturesAndLetteringAtItsPause) {
  const ScenarioResult result = RunVexwin({.arguments = {}, .groups = {"", "", "", "QUIT{Enter}"}});
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  const Snapshot& title = result.snapshots.at(1);
  ASSERT_EQ(title.Event(), "pause");
  ASSERT_TRUE(title.Graphics());

  nlohmann::json palette = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                            {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                            {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                            {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  palette[11] = {0, 0, 60};  // the panel at the end of its fade
  palette[3] = {0, 0, 30};
  palette[1] = {0, 0, 15};
  palette[6] = {0, 0, 0};  // the title line's paper and ink
  palette[14] = {0, 0, 60};
  EXPECT_EQ(title.info.at("palette"), palette);

  const FinderPictures& pictures = Pictures();
  EXPECT_TRUE(PictureAt(title, pictures.panel, 272, 170));
  EXPECT_TRUE(PictureAt(title, pictures.i286, 200, 300));
  EXPECT_TRUE(PictureAt(title, pictures.i386, 300, 300));
  EXPECT_TRUE(PictureAt(title, pictures.i486, 400, 300));
  EXPECT_EQ(ReadLettering(title, 102, 215), "VEXA LUM FINDER FOR VEXWIN - V3.0BETA");
  // Nothing else is drawn: the band ends at x 443, and the screen around is black.
  const std::pair<int, int> blackPixels[] = {
      {444, 105}, {220, 105}, {0, 0}, {639, 479}, {320, 140}};
  for (const auto& [x, y] : blackPixels) EXPECT_EQ(title.Pixel(x, y), 0) << x << "," << y;
}

}  // namespace
}  // namespace vexa::finder_test
