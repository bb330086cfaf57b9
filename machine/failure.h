// How a program run ends early. Services never return after refusing: they throw,
// and the runner (host/run_program.h) turns the exception into the end of the process.
#pragma once

#include <stdexcept>
#include <string>

namespace vexa {

// A refused operation. The message says what was refused and why, without the
// program's name (the runner adds it): "cannot open lum.dat: No such file or directory".
class Refusal : public std::runtime_error {
 public:
  explicit Refusal(const std::string& message) : std::runtime_error(message) {}
};

// The normal end: EndProgram.
struct ProgramEnd {
  int status = 0;
};

// Headless only: the program blocked for a key after the key script was used up.
struct ScriptExhausted {};

// The run was stopped from outside the program, wherever it was: by a signal
// (stop.h), or by the user closing the window (signalNumber 0). A print job it cut short
// is let go of, never handed on as complete.
struct Stopped {
  int signalNumber = 0;
};

// Refuse (services.h) throws a Refusal.

}  // namespace vexa
