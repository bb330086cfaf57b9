/*
 * Turns a Step into the call that carries it out and feeds the returned Step back in until
 * shut-down.
 */
#include "finder/steps.h"

namespace vexa::finder {
namespace {

Step RunStep(Step step) {
  switch (step) {
    case Step::kStartUp:
      return RunStartUp();
    case Step::kTitle:
      return PlayTitle();
    case Step::kMainScreen:
      return ShowMainScreen();
    case Step::kSearch:
      return RunSearch();
    case Step::kSearchComplete:
      return ShowSearchComplete();
    case Step::kCommandLoop:
      return CommandLoop();
    case Step::kNewSearch:
      return NewSearch();
    case Step::kShutDown:
      break;
  }
  // kShutDown breaks out to here; RunShutDown never returns, so no Step has to follow it.
  RunShutDown();
}

}  // namespace

void RunFinder() {
  Step step = Step::kStartUp;
  for (;;) step = RunStep(step);
}

}  // namespace vexa::finder
