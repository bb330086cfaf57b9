// Scans of the input file's bytes at the speed of memory: 16 or 32 bytes a step
// where the processor has vector instructions (chosen when the program starts),
// a byte at a time elsewhere. Internal to the machine (input_file.cpp).
#pragma once

#include <cstddef>

namespace vexa {

// Drops the NUL bytes of data[0, size) in place and returns how many bytes are
// left. Runs of NULs are skipped a vector at a time, and a vector that mixes
// NULs with other bytes is packed in a few instructions.
std::size_t CompactNulBytes(char* data, std::size_t size);

// The first NUL or Ctrl-Z (26) in [from, to), or `to`.
const char* FindNulOrEndOfText(const char* from, const char* to);

}  // namespace vexa
