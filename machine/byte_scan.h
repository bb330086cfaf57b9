// Scans of the input file's bytes at the speed of memory: 64 bytes a step with
// the widest vectors the processor has (chosen when the program starts), 32 or
// 64 a step in plain 64-bit integers where there are none. Every scan is one pass
// over its bytes, so a search that stops at each of many finds still looks at
// each byte of a block a bounded number of times. Internal to the machine: the
// input file, its line rules and its block search use them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vexa {

// Drops the NUL bytes of data[0, size) in place and returns how many bytes are
// left. Runs of NULs are skipped a vector (or a word) at a time, and a vector
// that mixes NULs with other bytes is packed in a few instructions.
std::size_t CompactNulBytes(char* data, std::size_t size);

// The first NUL or Ctrl-Z (26) in [from, to), or `to`. Reads nothing outside.
const char* FindNulOrEndOfText(const char* from, const char* to);

// The first position p in [from, last] at which the bytes of `text` (not empty)
// begin, or nullptr. Reads up to kScanSlack bytes past last + text.size(): the
// caller's buffer must have that room.
inline constexpr std::size_t kScanSlack = 64;
const char* FindText(const char* from, const char* last, std::string_view text);

// One pass for both: the first position p in [from, end) that holds a NUL or a
// Ctrl-Z, or (p <= last) at which the bytes of `text` begin, whichever comes
// first; nullptr when there is neither. `text` holds neither byte. Reads up to
// kScanSlack + text.size() bytes past `end`.
struct Found {
  const char* at = nullptr;
  bool nulOrEndOfText = false;
};
Found FindTextOrNulOrEndOfText(const char* from, const char* last, const char* end,
                               std::string_view text);

// The ways the scans above can go: 32-byte vectors (x86-64 with AVX2), 16-byte
// ones (SSE2, on every x86-64; SSSE3 too for compacting where the processor has
// it), WebAssembly's 128-bit vectors (a build with -msimd128), and eight bytes at
// a time in plain integers, which every build has (and which a path not yet
// chosen stands for: it is zero).
enum class ScanPath { kPortable, kSimd128, kSse2, kAvx2 };

// Whether this build on this processor can take `path`.
bool CanScanWith(ScanPath path);

// The path the scans take unless told otherwise: the fastest one there is, or a
// slower one where the build says so (the CMake option VEXA_SCAN_PATH, for
// measuring the paths another machine would take).
ScanPath DefaultScanPath();

// Makes the scans take `path` from here on, on every thread (the portable path
// where this build or processor cannot take it): for tests and fuzz targets,
// which hold each path to the same models.
void UseScanPath(ScanPath path);
ScanPath ScanPathInUse();

const char* ScanPathName(ScanPath path);

// How many bytes the scans of the calling thread have looked at since it began:
// every byte loaded, compared or stepped over, as often as it was. A test reads
// it before and after a search to see that the work grows with the bytes
// searched and not with the finds.
std::uint64_t BytesLookedAt();

}  // namespace vexa
