// Switching between the graphics and the text screen, and blanking the one showing.
#include "machine/emulated_time.h"
#include "machine/machine.h"
#include "machine/services.h"
#include "machine/text_layer.h"

namespace vexa {

namespace {

// Moves the machine between its two screens and blanks the one showing, keeping the lettering
// record and the text log in step with the pixels and cells. A text screen is logged before it is
// wiped or left, and the kCleared event follows, so a log reader meets the old contents first.
// Setting a mode also restores the default colours, which ClearScreen leaves alone.
constexpr std::int64_t kScreenPixels = std::int64_t{kScreenWidth} * kScreenHeight;

void BlankText(TextScreen& text, std::uint8_t attribute) {
  text.cells.fill(TextCell{' ', attribute});
  text.cursor = TextCursor{};
}

}  // namespace

void SetGraphicsMode() {
  Machine& machine = SettledMachine();
  // Asking for graphics while it shows keeps the picture, whereas SetTextMode blanks even a text
  // screen already showing.
  if (machine.mode == ScreenMode::kGraphics) return;
  if (FollowingTextLog()) LogTextScreen(machine);
  machine.mode = ScreenMode::kGraphics;
  machine.graphics.pixels.fill(0);
  ForgetLettering();
  LogText(TextEvent::kCleared, true, 0, 0, {});
  machine.graphics.cursor = TextCursor{};
  machine.graphics.textColor = 15;
  machine.registers = DefaultColors();
  ChargePixelsFilled(kScreenPixels);
}

void SetTextMode() {
  Machine& machine = SettledMachine();
  // Text cells left behind by SetGraphicsMode are not logged a second time here.
  if (FollowingTextLog() && machine.mode == ScreenMode::kText) LogTextScreen(machine);
  machine.mode = ScreenMode::kText;
  machine.text.textColor = 7;
  BlankText(machine.text, 0x07);
  ForgetLettering();
  LogText(TextEvent::kCleared, false, 0, 0, {});
  machine.registers = DefaultColors();
}

void ClearScreen() {
  Machine& machine = SettledMachine();
  if (machine.mode == ScreenMode::kGraphics) {
    machine.graphics.pixels.fill(0);
    machine.graphics.cursor = TextCursor{};
    ForgetLettering();
    LogText(TextEvent::kCleared, true, 0, 0, {});
    ChargePixelsFilled(kScreenPixels);
  } else {
    if (FollowingTextLog()) LogTextScreen(machine);
    // The background is always black: text colours are foreground attributes only.
    BlankText(machine.text, static_cast<std::uint8_t>(machine.text.textColor));
    LogText(TextEvent::kCleared, false, 0, 0, {});
  }
}

}  // namespace vexa
