// The entry point of every program: the runner runs the program the executable
// was linked with.
#include "host/run_program.h"
#include "machine/services.h"

int main(int argc, char** argv) {
  return vexa::RunProgram(vexa::kProgram.name, argc, argv, vexa::kProgram.run);
}
