// Golden screens: a snapshot of a scenario kept in the repository as two files,
// tests/golden/<name>.json (the snapshot's JSON as the program wrote it: event,
// palette, text, cursor, text colour, ticks) and tests/golden/<name>.png (the
// screen as a 16-colour indexed PNG: each pixel's index is its attribute, in the
// graphics mode straight from the snapshot's attributes, in the text mode read
// back from the rendered screen; its palette is the colour registers). A change
// to a screen shows in review as a picture.
//
// MatchesGolden compares both files byte for byte. With VEXA_UPDATE_GOLDEN=1 in
// the environment it writes them instead (and passes): after a change that is
// meant to alter a screen, run the scenario tests once that way and review the
// pictures in the diff.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/scenario.h"

namespace vexa::test {

// `name` is a path under tests/golden without extension ("demo/01-first-line").
::testing::AssertionResult MatchesGolden(const Snapshot& snapshot, const std::string& name);

// A PNG as this project writes them (8-bit RGB or 4-bit indexed, no interlace,
// filter type 0 on every row), decoded: RGB bytes, or one palette index per pixel.
struct DecodedPng {
  int width = 0;
  int height = 0;
  bool indexed = false;
  std::vector<std::uint8_t> pixels;   // 3 bytes a pixel, or 1 index a pixel
  std::vector<std::uint8_t> palette;  // 3 bytes an entry, when indexed
};
DecodedPng DecodePng(const std::string& bytes);

// A 4-bit indexed PNG of `indices` (one 0..15 a pixel) under `palette` (16 RGB).
std::string EncodeIndexedPng(int width, int height, const std::vector<std::uint8_t>& indices,
                             const std::vector<std::uint8_t>& palette);

}  // namespace vexa::test
