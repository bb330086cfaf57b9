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

// The normal end: EndProgram, or the user closing the window.
struct ProgramEnd {
  int status = 0;
};

// Headless only: the program blocked for a key after the key script was used up.
struct ScriptExhausted {};

// Refuse (services.h) throws a Refusal.

}  // namespace vexa
