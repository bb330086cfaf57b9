// Lettering with character images against plain PutImage calls (the model): any
// script of lettering, looks, fills, colour loads, GetImage, speed and typeface
// changes must see the same pixels, registers, clock and refusals both ways.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/lettering_differential.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string difference = vexa::test::LetteringDifference(data, size);
  if (!difference.empty()) {
    std::fprintf(stderr, "lettering differs from plain puts: %s\n", difference.c_str());
    std::abort();
  }
  return 0;
}
