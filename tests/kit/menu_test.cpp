// The menu bars and the pop-up menu lettered on them.
#include <string>
#include <vector>

#include "kit/menu_bars.h"
#include "kit/popup_menu.h"
#include "machine/machine.h"
#include "machine/services.h"
#include "tests/kit/kit_fixture.h"
#include "tests/kit/screen_model.h"
#include "tests/support/test_names.h"

namespace vexa::test {
namespace {

constexpr int kOld = 13;
constexpr int kStartTextColor = 3;

// The rows of the bars DrawMenuBars (121, 105, ..., n) draws, at a pitch of 22.
struct BarRows {
  int top, bottom;
};
constexpr BarRows kBarsAt121[] = {{121, 141}, {143, 163}, {165, 185}, {187, 207}};

// Per bar its face, the dark line under it, then the light line along its top row
// without the row's two end pixels; all 101 pixels wide from x 105.
std::vector<Rect> FirstBars(int n, int bar, int light, int dark) {
  std::vector<Rect> rects;
  for (int i = 0; i < n; ++i) {
    const BarRows r = kBarsAt121[i];
    rects.push_back({105, r.top, 205, r.bottom, bar});
    rects.push_back({106, r.bottom + 1, 204, r.bottom + 1, dark});
    rects.push_back({106, r.top, 204, r.top, light});
  }
  return rects;
}

struct BarCase {
  float count;
  int barsDrawn;
  float barColor, lightColor, darkColor;
  int bar, light, dark;  // the attributes drawn
};

class MenuBarsTest : public KitTest, public ::testing::WithParamInterface<BarCase> {};

TEST_P(MenuBarsTest, DrawsWhileTheCounterIsAtMostCount) {
  const BarCase c = GetParam();
  FillScreen(kOld);
  SetTextColor(kStartTextColor);
  const float top = 121, left = 105;
  DrawMenuBars(top, left, c.barColor, c.lightColor, c.darkColor, c.count);
  EXPECT_TRUE(ScreenEquals(PaintedScreen(kOld, FirstBars(c.barsDrawn, c.bar, c.light, c.dark))));
  EXPECT_EQ(SettledMachine().graphics.textColor, 10);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, MenuBarsTest,
    ::testing::Values(BarCase{4, 4, 7, 15, 8, 7, 15, 8}, BarCase{1, 1, 7, 15, 8, 7, 15, 8},
                      BarCase{2.5f, 2, 7, 15, 8, 7, 15, 8}, BarCase{0, 0, 7, 15, 8, 7, 15, 8},
                      BarCase{0.99f, 0, 7, 15, 8, 7, 15, 8}, BarCase{-3, 0, 7, 15, 8, 7, 15, 8},
                      BarCase{4, 4, 6.5f, 14.5f, 7.5f, 6, 14, 8}),
    [](const ::testing::TestParamInfo<BarCase>& info) {
      const BarCase& c = info.param;
      const bool wholeColors = c.barColor == static_cast<float>(c.bar);
      return "Count" + NamePart(c.count) + (wholeColors ? "" : "ColorsRounded");
    });

struct PopupCase {
  float top;
  float left;
  int lettersX;  // x of each word's first glyph: top + 5, rounded half to even
  int barTop;    // the first bar's top row: top, rounded half to even
};

class PopupMenuTest : public KitTest, public ::testing::WithParamInterface<PopupCase> {};

struct Word {
  int y;
  std::string letters;
};
const Word kWords[] = {{127, "CLOSE"}, {149, "MOVE"}, {171, "ABOUT"}, {193, "ESC"}};

TEST_P(PopupMenuTest, LettersFixedRowsFromTop) {
  const PopupCase c = GetParam();
  FillScreen(kOld);
  SetTextColor(kStartTextColor);
  DrawPopupMenu(c.top, c.left);
  for (const Word& word : kWords) {
    for (std::size_t k = 0; k < word.letters.size(); ++k) {
      EXPECT_TRUE(ShowsGlyph(word.letters[k], c.lettersX + 6 * static_cast<int>(k), word.y));
    }
  }
  EXPECT_EQ(SettledMachine().registers[14], (Color{0, 0, 0}));
  EXPECT_EQ(SettledMachine().registers[6], (Color{42, 42, 42}));
  EXPECT_EQ(SettledMachine().graphics.textColor, 10);
  // The bars follow top and left: the first bar's top-left pixel keeps the bar colour.
  EXPECT_EQ(ScreenPixel(static_cast<int>(c.left), c.barTop), 7);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, PopupMenuTest,
    ::testing::Values(PopupCase{121, 105, 126, 121}, PopupCase{141, 300, 146, 141},
                      PopupCase{60, 400, 65, 60}, PopupCase{121.5f, 105, 126, 122},
                      PopupCase{122.5f, 105, 128, 122}),
    [](const ::testing::TestParamInfo<PopupCase>& info) {
      return "Top" + NamePart(info.param.top) + "Left" + NamePart(info.param.left);
    });

// Where the demo puts it: the four bars with the words 21 pixels inside, 6 rows down.
TEST_F(KitTest, PopupMenuAtItsHomeLeavesBarsAndLetteringOnly) {
  FillScreen(kOld);
  DrawPopupMenu(121, 105);
  Screen expected = PaintedScreen(kOld, FirstBars(4, 7, 15, 8));
  for (const Word& word : kWords) {
    for (std::size_t k = 0; k < word.letters.size(); ++k) {
      const int cellX = 126 + 6 * static_cast<int>(k);
      for (int row = 0; row < 10; ++row) {
        for (int column = 0; column < 7; ++column) {
          expected[(word.y + row) * kScreenWidth + cellX + column] =
              static_cast<std::uint8_t>(GlyphAttribute(word.letters[k], column, row));
        }
      }
    }
  }
  EXPECT_TRUE(ScreenEquals(expected));
  EXPECT_TRUE(ShowsGlyph('C', 126, 127));
  EXPECT_TRUE(ShowsGlyph('C', 138, 193));
}

}  // namespace
}  // namespace vexa::test
