// A fake terminal for the terminal host's tests: a pty whose far side runs a
// program under a small job-control shell (so that it can be suspended and
// continued as in a real one), answering the queries the program asks as a given
// terminal does, recording everything the program writes and reading it as a
// terminal would (terminal_model.h), and typing into it, resizing it, signalling it.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/host/terminal/terminal_model.h"

namespace vexa::test {

// How a terminal answers: its device attributes, and which of the other queries
// it answers (none at all for a mute one).
struct FakeTerminalProfile {
  std::string name;
  std::string deviceAttributes;   // empty: DA1 goes unanswered
  bool kittyGraphics = false;     // the graphics query answered OK
  bool kittyKeyboard = false;     // the keyboard flags query answered
  bool cellSize = false;          // CSI 16 t and CSI 14 t answered
  bool graphicsGeometry = false;  // CSI ? 2 ; 1 ; 0 S answered
  int cellWidth = 8;              // its cells in pixels, also in TIOCGWINSZ's pixel fields
  int cellHeight = 16;
  bool windowPixels = true;  // TIOCGWINSZ's pixel fields filled in
};

// The terminals tried, as they answer.
FakeTerminalProfile XtermVt340Profile();  // sixel, 6 x 13 cells told by geometry only
FakeTerminalProfile KittyProfile();       // kitty graphics and keyboard, 10 x 20 cells
FakeTerminalProfile PlainProfile();       // no graphics at all: half blocks
FakeTerminalProfile MuteProfile();        // answers nothing

class FakeTerminal {
 public:
  using Milliseconds = std::chrono::milliseconds;

  FakeTerminal(FakeTerminalProfile profile, int columns, int rows);
  ~FakeTerminal();  // ends what it started that is still running
  FakeTerminal(const FakeTerminal&) = delete;
  FakeTerminal& operator=(const FakeTerminal&) = delete;

  // Runs `arguments` (the program first) on the pty, in `folder` where one is
  // given, with `environment` added to this process's; as over a remote link,
  // there is no display (DISPLAY and WAYLAND_DISPLAY are unset) and none of the
  // VEXA_* settings of whoever runs the test.
  void Start(const std::vector<std::string>& arguments,
             const std::map<std::string, std::string>& environment = {},
             const std::string& folder = {});

  // Reads the program's output and answers its queries until `done` holds (true)
  // or `timeout` passes (false).
  bool PumpUntil(const std::function<bool()>& done, Milliseconds timeout = Milliseconds(10000));
  // Reads and answers for `duration`.
  void PumpFor(Milliseconds duration);

  void Type(std::string_view bytes);
  // A new window size, as a terminal's window is resized: the foreground
  // program gets SIGWINCH.
  void Resize(int columns, int rows);
  void Signal(int signal);
  // Closes the pty's master side, as a terminal window that goes away does.
  void HangUp();

  // Answers to the queries are held back until released, as over a link so slow
  // that the terminal has not drawn the last frame yet.
  void HoldAnswers(bool hold);

  // Reads the program's output no faster than `bytesPerSecond` (0: as fast as it
  // comes), as a terminal at the end of a slow link takes it.
  void LimitRate(long bytesPerSecond) {
    bytesPerSecond_ = bytesPerSecond;
    rateTokens_ = 0;
    rateFilled_ = std::chrono::steady_clock::now();
  }

  // The device attributes' queries the program asked so far: one after each
  // frame it sent, and one as it asked what the terminal can do.
  int AttributeQueries() const { return attributeQueries_; }

  // Waits (reading meanwhile) until the program stops on a suspend; true if it did.
  bool WaitStopped(Milliseconds timeout = Milliseconds(10000));
  // Continues a stopped program in the foreground, as a shell's fg does.
  void Continue();
  // Waits (reading meanwhile) until the program ends, and reads the last it
  // wrote: its wait status.
  std::optional<int> WaitEnd(Milliseconds timeout = Milliseconds(10000));

  // The pty's settings now (read on its far side), and as `stty -a` tells them.
  termios Settings() const;
  std::string SttyAll() const;

  pid_t ProgramPid() const { return program_; }
  const std::string& Output() const { return output_; }
  TerminalModel model;

 private:
  void Answer();
  void ReadReports(Milliseconds timeout);

  FakeTerminalProfile profile_;
  int master_ = -1;
  int slave_ = -1;
  std::string slaveName_;
  pid_t shell_ = -1;    // the job-control shell, our child
  pid_t program_ = -1;  // the program, its child
  int reports_ = -1;    // the shell's reports: "P<pid>\n", "S\n" stopped, "E<status>\n" ended
  int commands_ = -1;   // to the shell: "C" continue
  std::string reportText_;
  bool stopped_ = false;
  std::optional<int> endStatus_;
  bool holdAnswers_ = false;
  std::string heldAnswers_;  // the answers held back, in order
  int attributeQueries_ = 0;
  long bytesPerSecond_ = 0;
  double rateTokens_ = 0;  // the bytes the limited rate lets be read now
  std::chrono::steady_clock::time_point rateFilled_{};
  std::string output_;
};

}  // namespace vexa::test
