// The kit's window menu: CLOSE, MOVE, ABOUT and ESC in black glyph letters on grey bars.
#include "kit/popup_menu.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kit/color_register.h"
#include "kit/glyph_text.h"
#include "kit/menu_bars.h"
#include "machine/services.h"

namespace vexa {
namespace {

struct MenuLabel {
  int y;
  std::string_view letters;
};

// The lettering sits on fixed screen rows, whatever the menu's position.
constexpr MenuLabel kLabels[] = {{127, "CLOSE"}, {149, "MOVE"}, {171, "ABOUT"}, {193, "ESC"}};

// Lettered as the kit letters, each label's glyphs are the table's own.
constexpr bool LabelsLetterAsThemselves() {
  for (const MenuLabel& label : kLabels) {
    for (const char c : label.letters) {
      if (!LettersAsItself(static_cast<unsigned char>(c))) return false;
    }
  }
  return true;
}
static_assert(LabelsLetterAsThemselves());

}  // namespace

void DrawPopupMenu(const float& top, const float& left) {
  const float barColor = 7;
  const float lightColor = 15;
  const float darkColor = 8;
  const float barCount = 4;
  DrawMenuBars(top, left, barColor, lightColor, darkColor, barCount);

  // Black ink on paper of the bars' grey: the glyph cells blend into the bars.
  const std::int16_t ink = 14;
  const std::int16_t paper = 6;
  const std::int16_t zero = 0;
  const std::int16_t grey = 42;
  SetColorRegister(ink, zero, zero, zero);
  SetColorRegister(paper, grey, grey, grey);

  // The lettering's x follows top, not left: letter k (from 0) at x0 + 6 k.
  const int x0 = RoundHalfEven(top + 5);
  for (const MenuLabel& label : kLabels) {
    LetterGlyphs(label.letters, static_cast<float>(label.y), static_cast<float>(x0 - 6));
  }
}

}  // namespace vexa
