// The entry point of every program: --help and --version are the host's to
// answer; any other command line runs the program the executable was linked with.
#include "host/host_options.h"
#include "host/run_program.h"
#include "host/stop_signals.h"
#include "machine/services.h"

int main(int argc, char** argv) {
  vexa::HoldClosedStandardStreams();
  if (const auto request = vexa::HostRequestFor(argc, argv); request != vexa::HostRequest::kRun) {
    return vexa::AnswerHostRequest(request, vexa::kProgram);
  }
  return vexa::RunProgram(vexa::kProgram.name, argc, argv, vexa::kProgram.run);
}
