// The frames a terminal is sent: the machine's screen as it stood at a frame,
// written in the terminal's mode where the plan for its size puts it (kitty
// graphics, sixel bands, half blocks or a notice for the graphics screen, text for
// the text screen), each frame only what changed since the last. Pure: the bytes
// go wherever the caller sends them (terminal_session.h), paced by frame_pacer.h.
#pragma once

#include <optional>
#include <string>

#include "host/host.h"
#include "host/line_cursor.h"
#include "host/terminal/half_blocks.h"
#include "host/terminal/kitty_graphics.h"
#include "host/terminal/sixel.h"
#include "host/terminal/terminal_layout.h"
#include "host/terminal/terminal_picture.h"
#include "host/terminal/text_screen.h"

namespace vexa {

// What the terminal is to show.
struct ScreenToShow {
  ScreenMode mode = ScreenMode::kText;
  IndexedPicture picture;  // kGraphics: the 640 x 480 screen with the registers' colours
  TextScreen text;         // kText: the 80 x 25 cells
  Palette palette{};       // kText: the registers' colours
  // The line cursor over the screen, in RenderScreen's pixels, while it is on.
  std::optional<CursorBox> cursor;
};

// The screen `machine` shows now, with its colours; the cursor is left as it is.
void TakeScreenOf(const Machine& machine, ScreenToShow& screen);

class TerminalFrameWriter {
 public:
  explicit TerminalFrameWriter(TerminalMode mode) : mode_(mode) {}

  // Appends what brings the terminal from the last frame written to `screen` at
  // `size`: everything, on a screen cleared first, for the first frame, after
  // Forget and when the plan changes (the other screen, another size); else only
  // what changed. Appends nothing when nothing changed.
  void Write(const ScreenToShow& screen, const TerminalSize& size, std::string& out);

  // What the terminal shows is no longer the last frame (it was given back and
  // taken again, resized, or a frame was cut off): the next is written whole.
  void Forget() { whole_ = true; }

  TerminalMode Mode() const { return mode_; }

 private:
  void WritePicture(const ScreenToShow& screen, const ScreenPlan& plan, const TerminalSize& size,
                    std::string& out);
  void WriteKittyCursor(const ScreenToShow& screen, const ScreenPlan& plan,
                        const TerminalSize& size, std::string& out);

  TerminalMode mode_;
  bool whole_ = true;
  ScreenPlan lastPlan_;
  bool kittyShown_ = false;  // a kitty image is on the screen
  IndexedPicture painted_;   // the picture with the cursor laid over it
  IndexedPicture scaled_;    // and scaled to the plan's size
  IndexedPicture lastKitty_;
  // Kitty: the cursor's image the terminal holds (width 0: none), and whether it
  // is placed over the frame.
  KittyCursor kittyCursor_;
  bool kittyCursorShown_ = false;
  std::string lastNotice_;
  KittyFrameEncoder kitty_;
  SixelFrameEncoder sixel_;
  HalfBlockEncoder blocks_;
  TextScreenEncoder text_;
};

// Ends any sequence or string a frame cut off in the middle left open (CAN
// cancels one anywhere): what follows is read as it is meant.
inline constexpr char kEndCutOffSequence[] = "\x18";

}  // namespace vexa
