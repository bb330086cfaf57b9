// The finder as a chain of steps. Each step runs to its end and names the step
// that follows, and RunFinder runs them one after the other, so the chain can go
// round New Search any number of times on the same stack.
#pragma once

namespace vexa::finder {

enum class Step {
  kStartUp,
  kTitle,
  kMainScreen,
  kSearch,
  kSearchComplete,
  kCommandLoop,
  kNewSearch,
  kShutDown,
};

Step RunStartUp();                // the loading screen -> kTitle
Step PlayTitle();                 // the title sequence -> kMainScreen
Step ShowMainScreen();            // main screen and query -> kSearch, or kShutDown for "QUIT"
Step RunSearch();                 // lists the matches -> kSearchComplete
Step ShowSearchComplete();        // the end-of-search notice -> kCommandLoop
Step CommandLoop();               // the toolbox commands -> kNewSearch or kShutDown
Step NewSearch();                 // -> kMainScreen
[[noreturn]] void RunShutDown();  // the closing screen, then the end of the program

// Prints the matching lines; returns into the command loop.
void PrintResults();

// From the first step to the end of the program.
[[noreturn]] void RunFinder();

}  // namespace vexa::finder
