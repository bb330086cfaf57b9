// The text layer against a model of it kept from plain drawing (the model): any
// script of lettering and text at the cursor, then fills, boxes, lines, circles,
// GetImage and PutImage in every mode, cleared screens, mode switches, speed
// changes and pauses over parts of it, must leave the same cells at every look.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/text_layer_differential.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string difference = vexa::test::TextLayerDifference(data, size);
  if (!difference.empty()) {
    std::fprintf(stderr, "the text layer differs from its model: %s\n", difference.c_str());
    std::abort();
  }
  return 0;
}
