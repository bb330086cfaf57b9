/*
 * Runs the scenes in sequence; the last ends the program, so RunDemo never returns.
 */
#include "demo/demo.h"

namespace vexa::demo {

void RunDemo() {
  RunStartUp();
  PlayTitleLettering();
  ShowWindowScenes();
  ShowWindowStyles();
  ShowCreditsAndExit();
}

}  // namespace vexa::demo
