// Lettering with character images against plain PutImage calls: one script of
// operations, read from bytes, is run twice on a fresh machine, once lettering with
// PutCharacterImages and once putting each character's block with PutImage, and
// everything that can be seen (pixels, colour registers, the clock, refusals,
// GetImage blocks) is recorded at every point where it can be seen. Both runs
// must record the same. Shared by a unit test (scripts from a seeded generator)
// and a fuzz target (scripts from the fuzzer).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vexa::test {

struct LetteringRun {
  std::vector<std::string> observations;  // one entry per point where the screen was seen
};

// Runs the script in `bytes`; `plain` letters with PutImage instead.
LetteringRun RunLetteringScript(const std::uint8_t* bytes, std::size_t size, bool plain);

// The first observation where the two runs differ, described; empty when none.
std::string LetteringDifference(const std::uint8_t* bytes, std::size_t size);

}  // namespace vexa::test
