// vexdemo, the self-running demonstration of the window kit.
#include "demo/demo.h"
#include "display/run_program.h"

int main(int argc, char** argv) {
  return vexa::RunProgram("vexdemo", argc, argv, vexa::demo::RunDemo);
}
