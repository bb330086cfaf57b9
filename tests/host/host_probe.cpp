// A tiny program on the machine's services, run through the runner by the scenario
// tests: its first argument picks what it does.
#include <signal.h>

#include <cstdlib>
#include <string>

#include "host/run_program.h"
#include "machine/emulated_time.h"
#include "machine/services.h"

int main(int argc, char** argv) {
  const std::string action = argc > 1 ? argv[1] : "";
  return vexa::RunProgram("host_probe", argc, argv, [&action, argc, argv] {
    using namespace vexa;
    if (action == "echo") {
      PrintText("Name? ", false);
      const std::string name = ReadLine();
      LocateCursor(4, 3);  // rows 2 and 3 stay blank
      PrintText("Hello " + name, true);
      EndProgram();
    } else if (action == "graphics") {
      SetGraphicsMode();
      FillBox(10, 20, 30, 40, 4);
      Pause(1);
      PrintText("gone with the graphics screen", true);
      EndProgram();
    } else if (action == "refuse") {
      PrintText("before the refusal", true);
      SetTextColor(99);
    } else if (action == "traps") {
      DefineKeyTrap(20, 128, 72);
      DefineKeyTrap(21, 128, 80);
      EnableKeyTrap(20);
      EnableKeyTrap(21);
      for (;;) PrintText("trap " + std::to_string(WaitKeyTrap()), true);
    } else if (action == "commandline") {
      std::string shown = "[";
      shown += CommandLine();
      shown += ']';
      PrintText(shown, true);
      EndProgram();
    } else if (action == "busy") {
      BusyCount(20000);
      Pause(1);
      EndProgram();
    } else if (action == "print") {
      PrinterLine("first job");
      Pause(1);
      PrinterLine("second job");
      EndProgram();
    } else if (action == "print-lines" && argc == 4) {
      // "print-lines RUN COUNT": one job of COUNT lines, each saying which run and
      // which line it is, of 20 to 79 characters.
      const std::string run = argv[2];
      const int count = std::atoi(argv[3]);
      for (int line = 0; line < count; ++line) {
        std::string text = "R" + run + " L" + std::to_string(line) + " ";
        text.resize(static_cast<std::size_t>(20 + line % 60), 'x');
        PrinterLine(text);
      }
      EndProgram();
    } else if (action == "record") {
      // Three screens that each stay for a pause (of two seconds: more than the
      // second a recording shows a wait's screen at least); a state never waited
      // on; a pause that changes nothing; at authentic speed, drawing time as well.
      SetGraphicsMode();
      FillBox(10, 20, 30, 40, 4);
      Pause(2);
      SetPalette(4, 42 * 256);  // the box turns green
      Pause(2);
      FillBox(0, 0, 639, 479, 1);
      FillBox(0, 0, 639, 479, 1);  // the same again: no change, but drawing time
      FillBox(100, 100, 200, 200, 14);
      Pause(2);
      Pause(2);
      EndProgram();
    } else if (action == "stop" && argc == 4) {
      // "stop SIGNAL WHERE": the signal comes, then the probe goes on for ever in
      // one of the places where a run can go on without waiting.
      const std::string where = argv[3];
      if (where == "graphics") SetGraphicsMode();
      PrintText("before the stop", true);
      if (where == "printing") PrinterLine("the job so far");
      raise(std::atoi(argv[2]));
      for (;;) {
        if (where == "reading") {
          OpenInputFile("/dev/zero");
          while (!EndOfFile()) ReadFileLine();
        } else if (where == "printing") {
          PrinterLine("more of the job");
        } else {
          BusyCount(1);
        }
      }
    }
    // Any other action returns, which a program must never do.
  });
}
