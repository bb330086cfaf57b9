// Scans of the input file's bytes at the speed of memory: 16 or 32 bytes a step
// where the processor has vector instructions (chosen when the program starts),
// a byte at a time elsewhere. Internal to the machine (input_file.cpp).
#pragma once

#include <cstddef>
#include <string_view>

namespace vexa {

// Drops the NUL bytes of data[0, size) in place and returns how many bytes are
// left. Runs of NULs are skipped a vector at a time, and a vector that mixes
// NULs with other bytes is packed in a few instructions.
std::size_t CompactNulBytes(char* data, std::size_t size);

// The first NUL or Ctrl-Z (26) in [from, to), or `to`.
const char* FindNulOrEndOfText(const char* from, const char* to);

// The first position p in [from, last] at which the bytes of `text` (not empty)
// begin, or nullptr. Reads up to kScanSlack bytes past last + text.size(): the
// caller's buffer must have that room.
inline constexpr std::size_t kScanSlack = 64;
const char* FindText(const char* from, const char* last, std::string_view text);

// One pass for both: the first position p in [from, end) that holds a NUL or a
// Ctrl-Z, or (p <= last) at which the bytes of `text` begin, whichever comes
// first; nullptr when there is neither. `text` holds neither byte. The same room
// behind the bytes as FindText.
struct Found {
  const char* at = nullptr;
  bool nulOrEndOfText = false;
};
Found FindTextOrNulOrEndOfText(const char* from, const char* last, const char* end,
                               std::string_view text);

}  // namespace vexa
