// What the pty tests look at in a fake terminal: the pictures its images make,
// the text screen in its cells, a headless screen as the terminal shows it in each
// mode, and the terminal given back as it was.
#pragma once

#include <termios.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "host/host.h"
#include "host/terminal/terminal_layout.h"
#include "tests/host/terminal/fake_terminal.h"
#include "tests/host/terminal/shown_snapshot.h"
#include "tests/host/terminal/terminal_model.h"

namespace vexa::test {

// The terminal's pixels as its images drew them, caught up with the model image
// by image: each sixel band decoded where it went, of the kitty frames only the
// last (each is whole), everything gone where the screen was cleared.
class ImageCanvas {
 public:
  ImageCanvas(int width, int height) : width_(width), height_(height) { Clear(); }

  // Draws the images the model got since the last call; false (with a failure
  // added) when one does not decode.
  bool CatchUp(const TerminalModel& model, int cellWidth, int cellHeight);

  // The box of the canvas at `left`, `top` (pixels from 0).
  RgbImage Crop(int left, int top, int width, int height) const;

 private:
  void Clear();
  void Draw(const RgbImage& picture, int left, int top);

  int width_;
  int height_;
  RgbImage canvas_;
  std::size_t drawn_ = 0;  // the model's images drawn so far
  int clears_ = 0;
};

// The picture as plain RGB through its palette.
RgbImage RgbOf(const IndexedPicture& picture);

// Where the text screen of `shown` differs from the model's cells, where the plan
// for the model's size puts it ("" when it does not).
std::string TextScreenDifference(const TerminalModel& model, const ShownSnapshot& shown);

// The same, failing the test at the first difference.
void ExpectTextScreen(const TerminalModel& model, const ShownSnapshot& shown);

// Where the graphics picture `expected` (at the plan's size) differs from the
// model's half blocks from the cell `row`, `column` on ("" when it does not).
std::string HalfBlocksDifference(const TerminalModel& model, const IndexedPicture& expected,
                                 int row, int column);

// The kitty cursor's image over a picture of the screen cropped at `left`, `top`
// (the frames' images are drawn without it).
void PaintKittyCursor(const KittyCursor& cursor, const FakeTerminalProfile& profile, int left,
                      int top, RgbImage& seen);

// Whether the terminal shows `shown` as it does in `mode` (text screens as text,
// graphics screens as the mode draws them, in text mode as the notice), with or
// without the line cursor where a line is read (it blinks). `why` says what
// differs when it does not; `largest` is the difference allowed in a colour
// component (sixel gives colours in percent).
bool ShowsSnapshot(const FakeTerminal& terminal, const FakeTerminalProfile& profile,
                   TerminalMode mode, ImageCanvas& canvas, const ShownSnapshot& shown, int largest,
                   std::string& why);

// Reads and answers until the terminal shows `shown`, looking after each frame
// (each device attributes' query); true when it came within `timeout`.
bool PumpUntilShown(FakeTerminal& terminal, const FakeTerminalProfile& profile, TerminalMode mode,
                    ImageCanvas& canvas, const ShownSnapshot& shown, int largest, std::string& why,
                    std::chrono::milliseconds timeout = std::chrono::milliseconds(8000));

// The terminal given back: the settings as they were (also as `stty -a` tells
// them), the main screen, the cursor shown, autowrap on, the keyboard as it was.
void ExpectGivenBack(const FakeTerminal& terminal, const termios& before,
                     const std::string& sttyBefore, const char* way);

// A tmux server of the test's own (its own socket, no configuration), ended with
// the object however the test ends. tmux draws no images but keeps every cell.
class TmuxServer {
 public:
  explicit TmuxServer(const std::string& name);
  ~TmuxServer();
  TmuxServer(const TmuxServer&) = delete;
  TmuxServer& operator=(const TmuxServer&) = delete;

  // Runs a tmux command on this server; its output. A failing command fails the test.
  std::string Run(const std::string& arguments);

  // The first pane read into a model terminal of its size, a row at a time
  // (tmux's colours carry on from one row to the next).
  TerminalModel CapturePane(int columns, int rows);

  // Whether the server still has a session (it ends with the last one).
  bool HasSession() const;

 private:
  std::string socket_;
  std::filesystem::path folder_;
};

}  // namespace vexa::test
