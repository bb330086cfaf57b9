// The text layer against plain drawing: one script of operations, read from
// bytes, lettered text and then every kind of drawing over parts of it, is run
// twice on a fresh machine. Once as the programs run it, reading the machine's
// text layer wherever the script looks; once lettering with plain PutImage calls
// while a model keeps the cells from what the pixels do: a lettered cell replaces
// the cells whose ink its box meets (those of its own line only in its own place),
// any other operation removes the cells whose ink pixels it changed (the screen
// compared before and after it), GetImage takes the cells wholly inside it and
// PutImage in replace mode brings them back, and a cleared screen or a mode change
// empties it. Both runs must see the same cells at every look. Shared by a unit
// test (scripts from a seeded generator) and a fuzz target (scripts from the fuzzer).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vexa::test {

// One entry per look: the cells as "y x character" lines, in reading order.
std::vector<std::string> RunTextLayerScript(const std::uint8_t* bytes, std::size_t size,
                                            bool model);

// The first look where the two runs differ, described; empty when none.
std::string TextLayerDifference(const std::uint8_t* bytes, std::size_t size);

}  // namespace vexa::test
