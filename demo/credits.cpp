// The credits: three pages faded in and out inside the main window through
// register 6, the only register whose colour the pages wear; then the text
// screen and the end of the program.
#include <cstddef>
#include <cstdint>

#include "demo/demo.h"
#include "demo/demo_window.h"
#include "demo/texts.h"
#include "kit/color_register.h"
#include "machine/services.h"

namespace vexa::demo {
namespace {

constexpr std::int16_t kPageAttribute = 6;

void SetPageGrey(std::int16_t c) {
  SetColorRegister(kPageAttribute, c, c, c);
}

}  // namespace

void ShowCreditsAndExit() {
  Draw(kMainWindow);
  for (std::size_t page = 0; page < kCreditPages.size(); ++page) {
    // Printed black on black, so that no page is seen while it is printed.
    SetTextColor(kPageAttribute);
    SetPageGrey(0);
    PrintAt(13, 25, kCreditPages[page][0]);
    PrintAt(14, 25, kCreditPages[page][1]);

    for (std::int16_t c = 1; c <= 60; ++c) SetPageGrey(c);
    Pause(2);
    for (std::int16_t c = 60; c >= 1; --c) SetPageGrey(c);
    if (page + 1 < kCreditPages.size()) Pause(1);
  }
  ClearScreen();
  SetTextMode();
  EndProgram();
}

}  // namespace vexa::demo
