/*
 * Keeps the image blocks in function-local statics, each built on first use.
 */
#include "demo/demo_blocks.h"

#include <array>

namespace vexa::demo {

ImageBlock& ScreenSaveBlock(int n) {
  static std::array<ImageBlock, kScreenSaveBlockCount> blocks;
  // n = 0 wraps to a huge index, so at() throws.
  return blocks.at(static_cast<std::size_t>(n - 1));
}

ImageBlock& Panel() {
  static ImageBlock panel;
  return panel;
}

}  // namespace vexa::demo
