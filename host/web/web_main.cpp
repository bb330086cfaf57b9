// The entry point of the page's programs. Once a program has slept, main no longer
// returns to the page (ASYNCIFY resumed it from a timer), so the run ends with
// exit(), which hands the status to the page (Module.onExit).
#include <cstdlib>

#include "host/run_program.h"
#include "machine/services.h"

int main(int argc, char** argv) {
  std::exit(vexa::RunProgram(vexa::kProgram.name, argc, argv, vexa::kProgram.run));
}
