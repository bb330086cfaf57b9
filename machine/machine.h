// The emulated PC as plain data: screens, colour registers, keyboard and clock.
// Every display service reads and changes this one state; hosts only look at it
// (to present a frame or write a snapshot) and feed keys into it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "machine/text_layer.h"

namespace vexa {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;
inline constexpr int kGraphicsTextRows = 30;
inline constexpr int kTextRows = 25;
inline constexpr int kTextColumns = 80;
inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 16;
inline constexpr int kColorRegisterCount = 16;
inline constexpr int kTrapCount = 26;  // trap numbers 1..25

enum class ScreenMode { kText, kGraphics };

// One colour register: 6-bit intensities, 0..63.
struct Color {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const Color&, const Color&) = default;
};

struct TextCursor {
  int row = 1;
  int column = 1;
  friend bool operator==(const TextCursor&, const TextCursor&) = default;
};

struct GraphicsScreen {
  std::array<std::uint8_t, kScreenWidth * kScreenHeight> pixels{};  // attributes 0..15, row-major
  TextCursor cursor;
  int textColor = 15;
};

// A cell of the text screen: a code page 437 character and a VGA attribute
// (foreground in the low nibble, background in the high nibble).
struct TextCell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0x07;
  friend bool operator==(const TextCell&, const TextCell&) = default;
};

// Where the cell at (row, column), counted from 0, lies in TextScreen::cells.
constexpr std::size_t CellIndex(int row, int column) {
  return static_cast<std::size_t>(row * kTextColumns + column);
}

struct TextScreen {
  std::array<TextCell, kTextRows * kTextColumns> cells{};
  TextCursor cursor;
  int textColor = 7;
};

// A key as the PC keyboard reports it: set-1 make code, whether it came with the
// extended (E0) prefix, and the shift and lock state at the moment it went down.
struct KeyPress {
  int scanCode = 0;
  bool extended = false;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool numLock = false;
  bool capsLock = false;
  bool scrollLock = false;
  friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

// An entry of the ordinary keyboard queue: either a key that went down
// (character 0) or a character typed (from the host's text input), never both.
struct QueuedKey {
  KeyPress press;
  std::uint8_t character = 0;  // code page 437; 0 for a key-down entry
  bool isCharacter = false;
};

struct KeyTrap {
  bool defined = false;
  int flags = 0;
  int scanCode = 0;
  bool enabled = false;
  bool pressRemembered = false;
  std::uint64_t pressOrder = 0;  // when the remembered press came, to hand presses out in order
};

struct Keyboard {
  std::deque<QueuedKey> queue;
  std::array<KeyTrap, kTrapCount> traps{};
  std::uint64_t keyDownCount = 0;  // every key that went down, trapped or not
};

// Emulated time since the program started, in clock units (see emulated_time.h).
struct Clock {
  std::int64_t units = 0;
};

struct Machine {
  ScreenMode mode = ScreenMode::kText;
  GraphicsScreen graphics;
  TextScreen text;
  std::array<Color, kColorRegisterCount> registers{};
  TextLayer textLayer;  // what the graphics screen says (text_layer.h)
  Keyboard keyboard;
  Clock clock;
  bool readingLine =
      false;  // a line is being read: the presentation shows a cursor at the text cursor
  std::string commandLine;  // the raw command tail, as the runner built it from the arguments
};

// A PC as it comes up: the text screen blank in light grey on black, the
// registers in their default colours, both cursors home.
Machine PoweredOnMachine();

// The one machine of this process, as it stands. Lettering may be held back
// (lettering.h): what it holds is drawn only when SettleLettering() or
// SettledMachine() is called. The machine settles before it hands the host its
// turn (every wait, pace and host turn) and before the run ends, so a host
// reading the machine in those calls sees every pixel drawn. Inline and without
// a guard: lettering loads its colour registers through it before every line.
namespace machine_detail {
inline constinit Machine* machine = nullptr;  // set by the first use
Machine& FirstUse();
}  // namespace machine_detail
inline Machine& TheMachine() {
  Machine* machine = machine_detail::machine;
  if (machine == nullptr) [[unlikely]]
    return machine_detail::FirstUse();
  return *machine;
}

// The machine with the lettering it held back drawn first: for whatever reads or
// changes its pixels (the drawing services, snapshots, tests).
Machine& SettledMachine();

// The cursor and text colour of the screen that is showing.
TextCursor& CurrentCursor();
int& CurrentTextColor();

// The VGA default colours that SetGraphicsMode and RestoreDefaultColors load.
const std::array<Color, kColorRegisterCount>& DefaultColors();

}  // namespace vexa
