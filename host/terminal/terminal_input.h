// What a terminal sends in raw mode, decoded: the keys that went down as the PC
// keyboard reported them (set-1 make codes, the extended flag, shift state), the
// characters they typed (code page 437), Ctrl+C and Ctrl+Z as a stop and a
// suspend request, and the terminal's answers to the host's queries.
//
// Three kinds of keyboard are read. Under kitty's keyboard protocol (asked for
// with flags 1, which disambiguates: keys arrive as CSI code;modifiers u) the
// keypad's keys are keys of their own and the lock states are told. In xterm's
// application keypad mode the keypad's Enter, operators and (where the terminal
// sends them) digits come as SS3 sequences. Plain escape sequences cannot tell
// the keypad's arrows from the cursor block's: they are taken as the cursor
// block's (extended), which is what the programs' arrow keys are.
//
// A sequence cut off at the end of the bytes read waits for the rest; given up
// on after a short time (Expire), a lone ESC is the Esc key.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace vexa {

// An answer of the terminal to one of the host's queries.
struct TerminalReply {
  enum class Kind {
    kDeviceAttributes,  // CSI ? a ; b ... c: values are the attributes
    kKittyGraphics,     // APC G ... ST: text is what follows the G ("i=31;OK")
    kKittyKeyboard,     // CSI ? flags u: values[0] the flags in force
    kTextAreaPixels,    // CSI 4 ; height ; width t: values height, width
    kCellPixels,        // CSI 6 ; height ; width t: values height, width
    kGraphicsGeometry,  // CSI ? 2 ; status ; width ; height S: values status, width, height
  };
  Kind kind = Kind::kDeviceAttributes;
  std::vector<int> values;
  std::string text;
  friend bool operator==(const TerminalReply&, const TerminalReply&) = default;
};

struct TerminalEvent {
  enum class Kind {
    kKey,        // a key went down: press
    kCharacter,  // a character was typed: character (after its key's kKey, if any)
    kStop,       // Ctrl+C: the run is to stop, as on SIGINT
    kSuspend,    // Ctrl+Z: the run is to be suspended, as on SIGTSTP
    kReply,      // an answer to a query: reply
  };
  Kind kind = Kind::kKey;
  KeyPress press;
  bool repeat = false;  // the key is held down (only the keyboard protocol tells)
  std::uint8_t character = 0;
  TerminalReply reply;
  friend bool operator==(const TerminalEvent&, const TerminalEvent&) = default;
};

class TerminalInput {
 public:
  using Clock = std::chrono::steady_clock;

  // How long the start of a sequence waits for its rest.
  static constexpr std::chrono::milliseconds kSequenceTimeout{100};

  // Decodes `bytes` as read at `now`, appending what they complete to `events`.
  void Feed(std::string_view bytes, Clock::time_point now, std::vector<TerminalEvent>& events);

  // When the bytes kept from the last read are given up waiting for; none when
  // nothing is kept.
  std::optional<Clock::time_point> Deadline() const;

  // At or after the deadline: the kept bytes as they stand. A lone ESC is Esc,
  // ESC and one more byte Alt with that key; a longer cut-off sequence or a
  // partial UTF-8 character is dropped.
  void Expire(Clock::time_point now, std::vector<TerminalEvent>& events);

 private:
  enum class Skipping { kNone, kString, kCsi };
  std::string kept_;
  Clock::time_point lastByte_{};
  Skipping skipping_ = Skipping::kNone;  // within an overlong sequence, dropped as it comes
};

}  // namespace vexa
