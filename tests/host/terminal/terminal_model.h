// A model of a terminal that reads the host's output as a terminal would: the
// cells (character and 24-bit colours) of the main and alternate screens, the
// cursor, the modes the host sets and must undo, the images it places (with the
// cursor position before each), the queries it asks, and every scroll. Enough of
// a terminal to check the host's output, and what the fake terminal of the pty
// tests answers from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/terminal/kitty_graphics.h"
#include "host/terminal/terminal_picture.h"

namespace vexa::test {

struct ModelCell {
  char32_t character = U' ';
  std::optional<Rgb> foreground;  // none: the terminal's default
  std::optional<Rgb> background;
  friend bool operator==(const ModelCell&, const ModelCell&) = default;
};

// An image as it came: its kind, the cell its top-left went to (1-based), and
// its data (for sixel the whole DCS string from ESC P to ESC \, for kitty the
// base64 payload of all its pieces joined, with the first piece's keys).
struct ModelImage {
  enum class Kind { kSixel, kKitty };
  Kind kind = Kind::kSixel;
  int row = 1;
  int column = 1;
  std::string data;
  std::string keys;      // kitty: the control keys of the first piece ("a=T,f=100,...")
  int clearsBefore = 0;  // the screen's clears before it came (TerminalModel::clears)
  bool complete = true;  // kitty: its last piece came
};

// A query the terminal is expected to answer.
enum class ModelQuery {
  kDeviceAttributes,
  kCellPixels,
  kTextAreaPixels,
  kGraphicsGeometry,
  kKittyKeyboard,
  kKittyGraphics,
  kStatus,  // the device status report (CSI 5 n)
};

class TerminalModel {
 public:
  TerminalModel(int columns, int rows, int cellHeight = 16);

  void Feed(std::string_view bytes);

  // The screen in use; rows and columns from 1.
  const ModelCell& Cell(int row, int column) const;
  // The characters of a row from `column`, `count` of them, as UTF-8.
  std::string RowText(int row, int column, int count) const;

  void Resize(int columns, int rows);

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  int cursorRow = 1;
  int cursorColumn = 1;
  bool cursorVisible = true;
  bool alternateScreen = false;
  bool autowrap = true;
  bool applicationKeypad = false;
  int kittyKeyboardDepth = 0;          // flags pushed and not popped
  int modifyOtherKeys = 0;             // xterm's CSI > 4 ; n m (CSI > 4 m: 0 again)
  int scrolls = 0;                     // lines the screen scrolled
  int clears = 0;                      // CSI 2 J, and entering the alternate screen
  int cancelled = 0;                   // sequences and strings cut off by CAN
  std::string title;                   // the window's title (OSC 2)
  std::vector<std::string> titles;     // titles saved on the title stack (CSI 22;2 t)
  std::vector<std::string> clipboard;  // each text put on the clipboard (OSC 52 ; c), decoded
  std::vector<ModelImage> images;      // in order; kitty: the frames' image only
  // The line cursor's kitty image (its own id) while it is placed over the frame.
  std::optional<KittyCursor> kittyCursor;
  int kittyCursorSent = 0;                 // times its image was sent
  std::vector<ModelQuery> queries;         // asked and not yet taken
  std::vector<std::string> kittyCommands;  // every APC G's keys, in order (deletes too)
  std::string unknown;                     // sequences the model does not know, for failures

 private:
  struct Screen {
    std::vector<ModelCell> cells;
  };
  Screen& Current() { return alternateScreen ? alternate_ : main_; }
  const Screen& Current() const { return alternateScreen ? alternate_ : main_; }
  void Put(char32_t character);
  void LineFeed();
  void Csi(std::string_view parameters, char final);
  void Sgr(std::string_view parameters);
  void Clear(Screen& screen);

  int columns_;
  int rows_;
  int cellHeight_;
  Screen main_;
  Screen alternate_;
  std::optional<Rgb> foreground_;
  std::optional<Rgb> background_;
  bool pendingWrap_ = false;
  int savedRow_ = 1;
  int savedColumn_ = 1;
  std::string kept_;                  // an unfinished sequence or character from the last Feed
  ModelImage* kittyImage_ = nullptr;  // the image whose pieces are still coming
  std::optional<KittyCursor> kittyCursorImage_;  // held by the terminal, placed or not
  void KittyCursorCommand(const std::string& keys, const std::string& payload);
};

// Base64 decoded (padding and any byte not a digit skipped).
std::string DecodeBase64(std::string_view base64);

// The sixel image's size from its raster attributes (" Pan ; Pad ; Ph ; Pv).
struct SixelSize {
  int width = 0;
  int height = 0;
};
SixelSize SixelRasterSize(std::string_view data);

}  // namespace vexa::test
