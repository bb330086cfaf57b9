/*
 * Holds one DemoState, built on the first call and handed out by reference.
 */
#include "demo/demo_state.h"

#include <cstddef>

namespace vexa::demo {

DemoState& TheDemo() {
  static DemoState state;
  return state;
}

ImageBlock& ScreenSaveBlock(int n) {
  // Block 4 is index 3; n = 5 makes at() throw.
  return TheDemo().screenSaveBlocks.at(static_cast<std::size_t>(n - 1));
}

}  // namespace vexa::demo
