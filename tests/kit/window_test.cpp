// Windows of the kit's look, compared pixel for pixel with the layers they should leave.
#include "kit/window.h"

#include <optional>
#include <string>
#include <vector>

#include "tests/kit/kit_fixture.h"
#include "tests/kit/screen_model.h"

namespace vexa::test {
namespace {

constexpr int kOld = 13;  // the screen before the window is drawn

struct WindowCall {
  float top, left, height, width, border, frame, light, dark;
  std::optional<float> client;  // none: the eight-parameter form
};

void Draw(const WindowCall& w) {
  if (w.client) {
    DrawWindow(w.top, w.left, w.height, w.width, w.border, w.frame, w.light, w.dark, *w.client);
  } else {
    DrawWindow(w.top, w.left, w.height, w.width, w.border, w.frame, w.light, w.dark);
  }
}

// The title stripes as rows y + 1 ... y + 18 from x1 to x2: light, black, dark, six times.
std::vector<Rect> Stripes(int x1, int x2, int y, int light, int dark) {
  std::vector<Rect> rows;
  for (int k = 1; k <= 18; ++k) {
    const int attribute = k % 3 == 1 ? light : k % 3 == 2 ? 0 : dark;
    rows.push_back({x1, y + k, x2, y + k, attribute});
  }
  return rows;
}

std::vector<Rect> Join(std::vector<std::vector<Rect>> parts) {
  std::vector<Rect> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

struct WindowCase {
  std::string name;
  WindowCall call;
  std::vector<Rect> layers;  // frame, client, stripes, close box, shadow, rim
};

class WindowTest : public KitTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(WindowTest, PaintsEveryLayer) {
  const WindowCase& c = GetParam();
  FillScreen(kOld);
  Draw(c.call);
  EXPECT_TRUE(ScreenEquals(PaintedScreen(kOld, c.layers)));
}

const WindowCase kWindows[] = {
    {"MainWindow",
     {1, 1, 465, 635, 3, 7, 15, 8, 1},
     Join({{{1, 1, 636, 466, 7}, {4, 21, 633, 463, 1}},
           Stripes(33, 591, 1, 15, 8),
           {{4, 3, 20, 3, 15}, {4, 3, 4, 16, 15}, {6, 18, 22, 18, 0}, {22, 5, 22, 18, 0}},
           {{1, 467, 636, 467, 8}, {637, 1, 637, 467, 8}},
           {{4, 21, 4, 463, 15}, {4, 463, 633, 463, 15}}})},
    {"ToolboxEarlierFormHasBlackClient",
     {30, 530, 100, 100, 3, 3, 11, 1, std::nullopt},
     Join({{{530, 30, 630, 130, 3}, {533, 50, 627, 127, 0}},
           Stripes(562, 585, 30, 11, 1),
           {{533, 32, 549, 32, 11},
            {533, 32, 533, 45, 11},
            {535, 47, 551, 47, 0},
            {551, 34, 551, 47, 0}},
           {{530, 131, 630, 131, 1}, {631, 30, 631, 131, 1}},
           {{533, 50, 533, 127, 11}, {533, 127, 627, 127, 11}}})},
    // Right edge on the last column: the right shadow falls off the screen.
    {"ShadowClippedAtTheRightEdge",
     {100, 539, 100, 100, 3, 7, 15, 8, 1},
     Join({{{539, 100, 639, 200, 7}, {542, 120, 636, 197, 1}},
           Stripes(571, 594, 100, 15, 8),
           {{542, 102, 558, 102, 15},
            {542, 102, 542, 115, 15},
            {544, 117, 560, 117, 0},
            {560, 104, 560, 117, 0}},
           {{539, 201, 639, 201, 8}},
           {{542, 120, 542, 197, 15}, {542, 197, 636, 197, 15}}})},
    // Below width 77 the stripes run backwards, from L+32 down to L+W-45.
    {"StripesBackwardsWidth76",
     {100, 100, 60, 76, 6, 4, 12, 0, 1},
     Join({{{100, 100, 176, 160, 4}, {106, 120, 170, 154, 1}},
           Stripes(131, 132, 100, 12, 0),
           {{103, 102, 119, 102, 12},
            {103, 102, 103, 115, 12},
            {105, 117, 121, 117, 0},
            {121, 104, 121, 117, 0}},
           {{100, 161, 176, 161, 0}, {177, 100, 177, 161, 0}},
           {{106, 120, 106, 154, 12}, {106, 154, 170, 154, 12}}})},
    // From width 66 down the stripes reach the close box, which is drawn over them.
    {"StripesIntoTheCloseBoxWidth66",
     {100, 100, 60, 66, 6, 4, 12, 0, 1},
     Join({{{100, 100, 166, 160, 4}, {106, 120, 160, 154, 1}},
           Stripes(121, 132, 100, 12, 0),
           {{103, 102, 119, 102, 12},
            {103, 102, 103, 115, 12},
            {105, 117, 121, 117, 0},
            {121, 104, 121, 117, 0}},
           {{100, 161, 166, 161, 0}, {167, 100, 167, 161, 0}},
           {{106, 120, 106, 154, 12}, {106, 154, 160, 154, 12}}})},
    {"StripesAcrossTheCloseBoxWidth50",
     {200, 300, 50, 50, 3, 2, 10, 8, 0},
     Join({{{300, 200, 350, 250, 2}, {303, 220, 347, 247, 0}},
           Stripes(305, 332, 200, 10, 8),
           {{303, 202, 319, 202, 10},
            {303, 202, 303, 215, 10},
            {305, 217, 321, 217, 0},
            {321, 204, 321, 217, 0}},
           {{300, 251, 350, 251, 8}, {351, 200, 351, 251, 8}},
           {{303, 220, 303, 247, 10}, {303, 247, 347, 247, 10}}})},
    // Colours are rounded half to even: 6.5 -> 6, 10.5 -> 10, 8.5 -> 8, 3.5 -> 4.
    {"ColoursRoundedHalfToEven",
     {300, 200, 100, 200, 12, 6.5f, 10.5f, 8.5f, 3.5f},
     Join({{{200, 300, 400, 400, 6}, {212, 320, 388, 388, 4}},
           Stripes(232, 355, 300, 10, 8),
           {{203, 302, 219, 302, 10},
            {203, 302, 203, 315, 10},
            {205, 317, 221, 317, 0},
            {221, 304, 221, 317, 0}},
           {{200, 401, 400, 401, 8}, {401, 300, 401, 401, 8}},
           {{212, 320, 212, 388, 10}, {212, 388, 388, 388, 10}}})},
};

INSTANTIATE_TEST_SUITE_P(Windows, WindowTest, ::testing::ValuesIn(kWindows),
                         [](const auto& info) { return info.param.name; });

// With a top of x.5 neighbouring stripe rows round onto the same screen row; the
// passes run light, then black, then dark, so the later pass wins there.
TEST_F(KitTest, StripePassesRunInOrderWhenRowsCoincide) {
  FillScreen(kOld);
  Draw({1.5f, 100, 100, 100, 3, 7, 15, 8, 1});
  constexpr int kFrame = 7, kLight = 15, kBlack = 0, kDark = 8;
  // Rows 2 ... 20 at a column inside the stripe band.
  const int expected[] = {kLight, kFrame, kDark,  kFrame, kBlack, kFrame, kDark,
                          kFrame, kDark,  kFrame, kBlack, kFrame, kDark,  kFrame,
                          kDark,  kFrame, kBlack, kFrame, kDark};
  for (int row = 2; row <= 20; ++row) {
    EXPECT_EQ(ScreenPixel(140, row), expected[row - 2]) << "row " << row;
  }
}

}  // namespace
}  // namespace vexa::test
