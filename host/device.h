// What a real host is made of: a device that shows pictures, tells the time,
// sleeps and reports keys. The real-time host (host/realtime_host.h) does all the
// rest once for every device: it keeps the machine to real time, decides when a
// frame is shown and when the line cursor blinks, types key scripts, takes
// snapshots, handles the host keys and gives the device its turn while the
// program runs without waiting.
//
// A device is driven from the program's thread only, except Wake. Any of its
// functions may throw Refusal (machine/failure.h) when the device failed for good
// (the display went away): the run then ends as a failure with that one line.
// A refusal is shown to the person (the window's message box) by the host's row
// of the host table (host/host_table.h), since it may come when no device is made.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/line_cursor.h"
#include "machine/host_link.h"
#include "machine/keyboard.h"
#include "machine/render.h"

namespace vexa {

// A moment of the device's monotonic clock, in nanoseconds from any fixed start.
using DeviceTime = std::int64_t;
// A sleep that only input (or Wake) ends.
inline constexpr DeviceTime kNever = INT64_MAX;
// The line cursor is shown, then hidden, each for this long: it blinks at 2 Hz.
inline constexpr DeviceTime kBlinkPhase = 250'000'000;

// A frame to show, all of it in the picture's own pixels.
struct Frame {
  const RgbImage& picture;  // the machine's screen, 640 x 480 or 720 x 400
  // False when the picture's pixels are those of the frame shown before (the
  // cursor blinked, the device asked for a redraw): nothing but the cursor changed.
  bool pixelsChanged = true;
  std::optional<CursorBox> cursor;  // the line cursor, to lay over the picture, when it is on
};

// One report of the device's input.
struct DeviceInput {
  enum class Kind {
    kKey,        // a key went down (or repeats, held): press, repeat
    kCharacter,  // a character was typed: character
    kClosed,     // the person closed the device (the window, the page's stop): the run ends
    kRedraw,     // what the device shows was lost: present the last frame again
  };
  Kind kind = Kind::kKey;
  KeyPress press;              // with the shift and lock state as the key went down
  bool repeat = false;         // the key is held and repeats
  std::uint8_t character = 0;  // code page 437

  static DeviceInput Key(const KeyPress& press, bool repeat) {
    DeviceInput input;
    input.press = press;
    input.repeat = repeat;
    return input;
  }
  static DeviceInput Character(std::uint8_t character) {
    DeviceInput input;
    input.kind = Kind::kCharacter;
    input.character = character;
    return input;
  }
  static DeviceInput Closed() {
    DeviceInput input;
    input.kind = Kind::kClosed;
    return input;
  }
  static DeviceInput Redraw() {
    DeviceInput input;
    input.kind = Kind::kRedraw;
    return input;
  }
};

// Where the real-time host's turn comes from while the program runs without
// waiting (drawing at max speed, reading a file, printing), so that input is
// handled and a closed device is seen: the device says which it can have.
enum class TurnSource {
  kTickerThread,    // a thread of the process asks for it (the desktop)
  kEveryStopCheck,  // every stop check asks; the device has no threads (the browser)
};

class Device {
 public:
  virtual ~Device() = default;

  // Which turn source this device needs. Asked once, as the real-time host starts.
  virtual TurnSource Turns() const = 0;

  // True when the device blinks the line cursor itself: shown for kBlinkPhase,
  // then as long hidden, and so on, starting shown with every frame it is given
  // with a cursor. The host then hands it the cursor with every frame and never
  // wakes for a blink, so that a program waiting for a line costs nothing while
  // the cursor blinks (the page: a blink there is a timer of the page's own).
  // Asked once, as the real-time host starts.
  virtual bool BlinksCursor() const { return false; }

  // Shows `frame`, scaled as the device likes, until the next one. Called for the
  // first frame as the host starts, at every wait, while the program draws (at
  // most one a 60 Hz frame), at each turn of a device without threads, for each
  // blink of the cursor and after kRedraw.
  virtual void Present(const Frame& frame) = 0;

  // The monotonic clock now.
  virtual DeviceTime Now() = 0;

  // Sleeps until Now() reaches `until` (kNever: no time ends it) or input is
  // waiting for PollInput, or Wake was called: kTime, or kInput for the other two.
  // May return early; the host calls again. Returns at once when input is already
  // waiting or `until` has passed, letting the device's own work run (a browser
  // shows a frame only while the program sleeps).
  enum class Woken { kTime, kInput };
  virtual Woken SleepUntil(DeviceTime until) = 0;

  // Ends a SleepUntil in progress, or the next one, at once. Safe from any thread:
  // the host's thread calls it when a stop signal comes.
  virtual void Wake() = 0;

  // The next input that arrived, without waiting; none when none is waiting.
  virtual std::optional<DeviceInput> PollInput() = 0;

  // The host keys' effects on the device: full screen on and off (Alt+Enter, F11),
  // and a message shown beside the program's name (the window's title) until the
  // next, an empty one showing the name alone. Neither is required.
  virtual void ToggleFullScreen() {}
  virtual void Announce(std::string_view message) { (void)message; }

  // The copy key's effect (Ctrl+Shift+C): puts `text` (UTF-8, each line ended by
  // a line feed) on the clipboard of the person's desktop. Nullopt when it is
  // there, else why not, in a few words. A device without a clipboard says so.
  virtual std::optional<std::string> PutOnClipboard(std::string_view text) {
    (void)text;
    return "this host has no clipboard";
  }

  // A device that reads what the screen says out to the person (the page's live
  // region, which a screen reader speaks) says so; it is then given each change in
  // words as it comes (host/screen_words.h): a line, a text screen's row, a marked
  // command, a count of lines summed up. Asked once, as the real-time host starts;
  // a device that says no costs the machine nothing.
  virtual bool ReadsOut() const { return false; }
  virtual void ReadOut(std::string_view words) { (void)words; }

  // A wait of the program begins (its screen already presented), for a device
  // that tells someone (the page tells its script).
  virtual void WaitBegins(WaitKind kind, int seconds) {
    (void)kind;
    (void)seconds;
  }

  // Puts the device back as it was before the run (full screen left, the
  // terminal's modes back, the page told the run is over). Called once, by the
  // real-time host as it is taken down, on every way out of a run that made the
  // device (a normal end, a refusal, a stop signal, a lost display), before the
  // closing text screen is written to standard output. Never throws.
  virtual void Restore() noexcept {}
};

}  // namespace vexa
