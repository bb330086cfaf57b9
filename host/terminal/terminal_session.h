// The controlling terminal, taken for a run and given back on every way out.
//
// Taken: raw mode, the alternate screen, the cursor hidden, no autowrap (so that
// writing the last cell never scrolls), and the keyboard in the richest mode the
// terminal offers (kitty's keyboard protocol with flags 1, else xterm's
// application keypad with modifyOtherKeys 2). Given back: any image deleted, the
// keyboard mode undone, colours reset, autowrap on, the cursor shown, the
// alternate screen left, and the terminal's settings as they were, byte for byte.
//
// Output is queued and written as the terminal takes it, never blocking, so that
// a slow link holds up nothing but the frames (frame_pacer.h).
#pragma once

#include <termios.h>

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/terminal/terminal_detect.h"
#include "host/terminal/terminal_input.h"
#include "host/terminal/terminal_layout.h"

namespace vexa {

class TerminalSession {
 public:
  using Clock = std::chrono::steady_clock;

  // Opens the controlling terminal (/dev/tty) and saves its settings; refuses
  // (services.h) when there is none.
  TerminalSession();
  // Gives the terminal back, if it is still taken.
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Raw mode and the alternate screen, cleared, the cursor hidden, no autowrap.
  void Take();

  // Asks what the terminal can do and waits up to kDetectionTimeout for the
  // answers (until the device attributes' answer, or a stop request). Keys typed
  // meanwhile are kept in `typed`, in order. Call once, after Take.
  TerminalCapabilities Detect(std::vector<TerminalEvent>& typed);

  // The keyboard mode: kitty's protocol (flags 1) where `kittyKeyboard`, else the
  // application keypad with xterm's modifyOtherKeys 2. Set again by Take after a suspend.
  void UseKeyboard(bool kittyKeyboard);

  // Images of kitty's protocol may be on the screen: they are deleted when the
  // terminal is given back.
  void UsesKittyImages() { kittyImages_ = true; }

  // The terminal answers queries: as it is given back, the answers still to come
  // are waited for (up to kDetectionTimeout) and read, so that none arrives once
  // the terminal echoes again and the shell reads what comes.
  void AnswersQueries() { answersQueries_ = true; }

  // Sets the terminal window's title (OSC 2), the terminal's own saved on its
  // title stack first (XTWINOPS 22); empty: the terminal's own back (23), as it
  // also is when the terminal is given back. Control characters are left out.
  void SetTitle(std::string_view title);

  // Gives the terminal back as it was found. Any number of times; the terminal
  // may be gone already (its errors are ignored). Waits at most a second for the
  // terminal to take the last bytes.
  void GiveBack();

  // Suspends the run: gives the terminal back, stops the process as SIGTSTP does,
  // and once continued takes the terminal again (the caller redraws everything).
  void Suspend();

  // The process was stopped and continued from outside (SIGSTOP, then SIGCONT):
  // raw mode again, in case the shell changed the settings meanwhile (the caller
  // redraws everything).
  void Resume();

  bool Taken() const { return taken_; }

  // The size the kernel has for the terminal now.
  WindowSize Size() const;

  // Queues `bytes` and writes what the terminal takes now.
  void Write(std::string_view bytes);
  // Drops the output not yet written (a whole redraw follows).
  void DropPendingOutput();
  // Bytes queued and not yet taken.
  bool OutputPending() const { return written_ < output_.size(); }

  // What the terminal sent, read without waiting. False when the terminal is gone
  // (hung up, closed).
  bool Read(std::string& bytes);

  // Sleeps until the terminal sends something, takes pending output, one of
  // `descriptors` becomes readable, or `until` (none: for as long as it takes).
  // Writes what the terminal takes meanwhile.
  void Wait(std::optional<Clock::time_point> until, std::span<const int> descriptors);

  int Descriptor() const { return descriptor_; }

 private:
  void Flush();
  void WriteWithin(std::string_view bytes, Clock::duration limit);
  void ReadUntilStatusAnswer();

  int descriptor_ = -1;
  termios saved_{};
  bool taken_ = false;
  bool kittyKeyboard_ = false;
  bool keyboardSet_ = false;
  bool kittyImages_ = false;
  bool titleSaved_ = false;
  bool answersQueries_ = false;
  std::string output_;
  std::size_t written_ = 0;
};

// The device status report's query, and its answer ("terminal OK"): asked last
// as the terminal is given back, its answer comes after every other.
inline constexpr char kStatusQuery[] = "\x1b[5n";
inline constexpr char kStatusAnswer[] = "\x1b[0n";

// The bytes that take the screen (after raw mode) and give it back (before the
// settings are restored); pure, for the tests.
std::string TakeScreenSequence();
std::string KeyboardSequence(bool kittyKeyboard);
// Puts `text` (UTF-8) on the clipboard of the terminal's desktop: OSC 52, which a
// terminal takes where its settings let programs set the clipboard (kitty does by
// default, xterm with SetSelection allowed, tmux with set-clipboard on) and any
// other ignores.
std::string ClipboardSequence(std::string_view text);
std::string GiveBackSequence(bool kittyKeyboard, bool keyboardSet, bool kittyImages,
                             bool titleSaved = false);

}  // namespace vexa
