#include "machine/byte_scan.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

// VEXA_SCAN_PATH (CMake) caps the default path: 0 the fastest, 1 SSE2 at most, 2
// the portable one.
#ifndef VEXA_SCAN_CAP
#define VEXA_SCAN_CAP 0
#endif

namespace vexa {
namespace {

constexpr char kEndOfText = 26;  // Ctrl-Z

// ---- What the scans have looked at (BytesLookedAt), added once a call.

thread_local std::uint64_t looked = 0;

void Looked(std::ptrdiff_t bytes) {
  looked += static_cast<std::uint64_t>(bytes);
}

// ---- Which bytes of a text to look for first.

// How common a byte is in records of upper-case text, digits and punctuation:
// the search looks for the text's rarest bytes first.
constexpr std::array<std::uint8_t, 256> MakeCommonness() {
  std::array<std::uint8_t, 256> commonness{};
  constexpr std::string_view kLettersByUse = "ETAOINSRHLDCUMFPGWYBVKXJQZ";
  for (std::size_t i = 0; i < kLettersByUse.size(); ++i) {
    commonness[static_cast<unsigned char>(kLettersByUse[i])] = static_cast<std::uint8_t>(50 - i);
  }
  for (char c = '0'; c <= '9'; ++c) commonness[static_cast<unsigned char>(c)] = 60;
  for (const char c : {',', '-', '.'}) commonness[static_cast<unsigned char>(c)] = 40;
  commonness[' '] = 100;
  return commonness;
}
constexpr std::array<std::uint8_t, 256> kCommonness = MakeCommonness();

int Commonness(unsigned char c) {
  return kCommonness[c];
}

// The position of the text's rarest byte, leaving out `other`.
std::size_t RarestByte(std::string_view text, std::size_t other = SIZE_MAX) {
  std::size_t rarest = other == 0 ? 1 : 0;
  for (std::size_t i = rarest + 1; i < text.size(); ++i) {
    if (i != other && Commonness(static_cast<unsigned char>(text[i])) <
                          Commonness(static_cast<unsigned char>(text[rarest]))) {
      rarest = i;
    }
  }
  return rarest;
}

// The bytes of a text a search looks for in every position: the rarest (`key`
// into the text) and the next rarest (`second`). A text of one byte has no
// second: it is the key again.
struct Keys {
  std::size_t key = 0;
  std::size_t second = 0;
};

Keys KeysOf(std::string_view text) {
  const std::size_t key = RarestByte(text);
  return {key, text.size() > 1 ? RarestByte(text, key) : key};
}

// ---- The scalar forms, for the last bytes of a range.

const char* FindPlainly(const char* from, const char* to) {
  while (from < to && *from != 0 && *from != kEndOfText) ++from;
  return from;
}

std::size_t CompactPlainly(char* out, const char* in, const char* end) {
  char* const start = out;
  for (; in < end; ++in) {
    *out = *in;
    out += *in != 0;
  }
  return static_cast<std::size_t>(out - start);
}

// ---- Vectors: what the kernels below need of them, one struct a kind.
//   Bytes           a vector of kWidth bytes
//   Load(p)         kWidth bytes from p, aligned or not
//   Splat(c)        c in every byte
//   Equal(a, b)     the bytes where a and b are equal marked
//   Or, And         of marks
//   Any(m)          whether anything is marked
//   Marks(m)        the marks as an integer: byte i is bit kMarkBits * i
//   Special(b)      the NULs and Ctrl-Zs of b marked
//   kExact          whether only equal bytes are marked; else the first mark of
//                   each Equal is exact, and the kernels check the others

// Eight bytes in a 64-bit integer, for every processor: a byte is marked by its
// top bit, in three operations a word. Every equal byte is marked, the first
// exactly; a byte of 1 above an equal one may be marked too (the borrow of the
// subtraction runs into it).
struct Words {
  using Bytes = std::uint64_t;
  static constexpr std::ptrdiff_t kWidth = 8;
  static constexpr int kMarkBits = 8;
  static constexpr bool kExact = false;
  static constexpr Bytes kOnes = 0x0101010101010101ULL;
  static constexpr Bytes kTops = 0x8080808080808080ULL;
  static Bytes Load(const char* p) {
    Bytes bytes;
    std::memcpy(&bytes, p, sizeof bytes);
    if constexpr (std::endian::native == std::endian::big) bytes = __builtin_bswap64(bytes);
    return bytes;
  }
  static Bytes Splat(char c) { return kOnes * std::uint64_t{static_cast<unsigned char>(c)}; }
  // The top bits are the marks; the others mean nothing until Any or Marks.
  static Bytes Equal(Bytes a, Bytes b) {
    const Bytes x = a ^ b;  // a zero byte where they are equal
    return (x - kOnes) & ~x;
  }
  static Bytes Or(Bytes a, Bytes b) { return a | b; }
  static Bytes And(Bytes a, Bytes b) { return a & b; }
  // Equal to 0 or to 26 in six operations instead of nine. A byte of 128 or more
  // is not marked (it has the top bit, which the AND takes away; so has its XOR
  // with 26), so the first mark is as exact.
  static Bytes Special(Bytes b) {
    const Bytes other = b ^ Splat(kEndOfText);
    return ((b - kOnes) | (other - kOnes)) & ~b;
  }
  static bool Any(Bytes m) { return (m & kTops) != 0; }
  static std::uint64_t Marks(Bytes m) { return (m & kTops) >> 7; }
};

#if defined(__x86_64__)
struct Sse2 {
  using Bytes = __m128i;
  static constexpr std::ptrdiff_t kWidth = 16;
  static constexpr int kMarkBits = 1;
  static constexpr bool kExact = true;
  static Bytes Load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static Bytes Splat(char c) { return _mm_set1_epi8(c); }
  static Bytes Equal(Bytes a, Bytes b) { return _mm_cmpeq_epi8(a, b); }
  static Bytes Or(Bytes a, Bytes b) { return _mm_or_si128(a, b); }
  static Bytes And(Bytes a, Bytes b) { return _mm_and_si128(a, b); }
  static Bytes Special(Bytes b) {
    return Or(Equal(b, _mm_setzero_si128()), Equal(b, _mm_set1_epi8(kEndOfText)));
  }
  static bool Any(Bytes m) { return _mm_movemask_epi8(m) != 0; }
  static std::uint64_t Marks(Bytes m) { return static_cast<unsigned>(_mm_movemask_epi8(m)); }
};
#endif

#if defined(__wasm_simd128__)
struct Simd128 {
  using Bytes = v128_t;
  static constexpr std::ptrdiff_t kWidth = 16;
  static constexpr int kMarkBits = 1;
  static constexpr bool kExact = true;
  static Bytes Load(const char* p) { return wasm_v128_load(p); }
  static Bytes Splat(char c) { return wasm_i8x16_splat(static_cast<std::int8_t>(c)); }
  static Bytes Equal(Bytes a, Bytes b) { return wasm_i8x16_eq(a, b); }
  static Bytes Or(Bytes a, Bytes b) { return wasm_v128_or(a, b); }
  static Bytes And(Bytes a, Bytes b) { return wasm_v128_and(a, b); }
  static Bytes Special(Bytes b) {
    return Or(Equal(b, wasm_i8x16_splat(0)), Equal(b, wasm_i8x16_splat(kEndOfText)));
  }
  static bool Any(Bytes m) { return wasm_v128_any_true(m); }
  static std::uint64_t Marks(Bytes m) { return wasm_i8x16_bitmask(m); }
};
#endif

// Four vectors a step: one test of the four decides whether the step has
// anything to look at more closely.
constexpr int kVectorsAStep = 4;

// The first NUL or Ctrl-Z in [from, to), reading nothing outside.
template <class V>
const char* FindNulOrEndOfTextWith(const char* from, const char* to) {
  constexpr std::ptrdiff_t kStep = kVectorsAStep * V::kWidth;
  const char* const start = from;
  for (; to - from >= kStep; from += kStep) {
    typename V::Bytes hits[kVectorsAStep];
    for (int k = 0; k < kVectorsAStep; ++k) hits[k] = V::Special(V::Load(from + k * V::kWidth));
    if (!V::Any(V::Or(V::Or(hits[0], hits[1]), V::Or(hits[2], hits[3])))) continue;
    Looked(from + kStep - start);
    for (int k = 0;; ++k) {
      if (const std::uint64_t marks = V::Marks(hits[k]); marks != 0) {
        return from + k * V::kWidth + std::countr_zero(marks) / V::kMarkBits;
      }
    }
  }
  const char* found = FindPlainly(from, to);
  Looked(found - start);
  return found;
}

// Of the marks of one step of SearchWith, the first that settles the search: a
// NUL or Ctrl-Z (kNulsToo), or where an occurrence begins; `stop` when the marks
// reach it first; nullptr when none does. `compared` counts the bytes compared.
// A mark that is neither a NUL nor a Ctrl-Z is a candidate, compared whole
// unless the marks are exact and the text one byte.
template <class V, bool kNulsToo>
const char* FirstInStep(const typename V::Bytes (&hits)[kVectorsAStep], const char* step,
                        const char* stop, const char* last, std::string_view text, std::size_t key,
                        std::ptrdiff_t& compared) {
  for (int k = 0; k < kVectorsAStep; ++k) {
    for (std::uint64_t marks = V::Marks(hits[k]); marks != 0; marks &= marks - 1) {
      const char* position = step + k * V::kWidth + std::countr_zero(marks) / V::kMarkBits;
      if (position >= stop) return stop;
      if (kNulsToo && (*position == 0 || *position == kEndOfText)) return position;
      const char* begin = position - key;
      if (begin > last) continue;
      compared += static_cast<std::ptrdiff_t>(text.size());
      if ((text.size() > 1 || !V::kExact) && std::memcmp(begin, text.data(), text.size()) != 0) {
        continue;
      }
      return begin;
    }
  }
  return nullptr;
}

// The search of FindText (kNulsToo false: `end` is not used) and of
// FindTextOrNulOrEndOfText (kNulsToo true). Positions are those of the key byte,
// each a candidate where the second byte is in its place too, found in one pass
// with the NULs and Ctrl-Zs; a candidate is then compared whole. The first
// `keys.key` bytes from `from` are no key byte's position: they are looked at for
// NULs plainly, as far as the answer depends on them.
// kPair: the second byte is another than the key (a text of more than one byte).
template <class V, bool kNulsToo, bool kPair>
Found SearchPairOrNot(const char* from, const char* last, const char* end, std::string_view text,
                      Keys keys) {
  constexpr std::ptrdiff_t kStep = kVectorsAStep * V::kWidth;
  const std::size_t key = keys.key;
  const std::ptrdiff_t apart =
      static_cast<std::ptrdiff_t>(keys.second) - static_cast<std::ptrdiff_t>(key);
  const typename V::Bytes rare = V::Splat(text[key]);
  const typename V::Bytes next = V::Splat(text[keys.second]);
  const char* const start = from;
  // Key bytes are looked for before `stop`.
  const char* const stop = kNulsToo ? end : last + key + 1;
  std::ptrdiff_t compared = 0;
  const char* at = nullptr;
  const char* step = from + key;
  for (; step < stop; step += kStep) {
    typename V::Bytes hits[kVectorsAStep];
    for (int k = 0; k < kVectorsAStep; ++k) {
      const typename V::Bytes a = V::Load(step + k * V::kWidth);
      hits[k] = V::Equal(a, rare);
      if constexpr (kPair) {
        hits[k] = V::And(hits[k], V::Equal(V::Load(step + k * V::kWidth + apart), next));
      }
      if constexpr (kNulsToo) hits[k] = V::Or(hits[k], V::Special(a));
    }
    if (!V::Any(V::Or(V::Or(hits[0], hits[1]), V::Or(hits[2], hits[3])))) continue;
    at = FirstInStep<V, kNulsToo>(hits, step, stop, last, text, key, compared);
    if (at != nullptr) break;
  }
  Looked((at != nullptr ? step + kStep : step) - start + compared);
  if (at == stop) at = nullptr;
  if constexpr (kNulsToo) {
    // A NUL or Ctrl-Z before it among the bytes not looked at yet.
    const char* unseen = std::min(at != nullptr ? at : end, start + key);
    if (const char* special = FindNulOrEndOfTextWith<V>(start, unseen); special != unseen) {
      return {special, true};
    }
    if (at != nullptr) return {at, *at == 0 || *at == kEndOfText};
  }
  return {at, false};
}

template <class V, bool kNulsToo>
Found SearchWith(const char* from, const char* last, const char* end, std::string_view text,
                 Keys keys) {
  if (keys.second == keys.key)
    return SearchPairOrNot<V, kNulsToo, false>(from, last, end, text, keys);
  return SearchPairOrNot<V, kNulsToo, true>(from, last, end, text, keys);
}

// ---- The portable search: words, with the tests of a step merged.

// The bytes of a word `w` that may hold a NUL or a Ctrl-Z, or the key byte
// (`rare` in every byte) where an occurrence may begin, marked by their top bits.
// For a byte below 128 each of b - 1, (b ^ 26) - 1 and (b ^ key) - 1 has the top
// bit only where the byte is 0, is 26 or is the key, as the three constants are
// below 128 (and a borrow out of a marked byte may mark the byte above it). A
// byte of 128 or more may be marked too: the loose marks are a filter that
// misses nothing in three operations a test, for text that has few such bytes;
// the exact ones take them away (they are neither byte, and have the top bit
// themselves), and their first mark in a word is exact.
// kPair: a key byte is marked only where the word `u` loaded `apart` from it may
// hold the second byte (`next`) in its place, tested as the key is.
template <bool kNulsToo, bool kPair>
std::uint64_t LooseMarks(std::uint64_t w, std::uint64_t u, std::uint64_t rare, std::uint64_t next) {
  std::uint64_t marks = (w ^ rare) - Words::kOnes;
  if constexpr (kPair) marks &= (u ^ next) - Words::kOnes;
  if constexpr (kNulsToo) {
    marks |= (w - Words::kOnes) | ((w ^ Words::Splat(kEndOfText)) - Words::kOnes);
  }
  return marks;
}

template <bool kNulsToo, bool kPair>
std::uint64_t ExactMarks(std::uint64_t w, std::uint64_t u, std::uint64_t rare, std::uint64_t next) {
  std::uint64_t marks = (w ^ rare) - Words::kOnes;
  if constexpr (kPair) marks &= ((u ^ next) - Words::kOnes) & ~u;
  if constexpr (kNulsToo) {
    marks |= (w - Words::kOnes) | ((w ^ Words::Splat(kEndOfText)) - Words::kOnes);
  }
  return marks & ~w & Words::kTops;
}

// A step of the loose marks that found only bytes of 128 or more, this many
// times in one search, makes it go on with the exact marks: text of such bytes
// costs a few operations a word more, not a second look at every step.
constexpr int kMostFalseSteps = 16;

// FindNulOrEndOfTextWith on the portable path: the loose marks of four words a
// step merged, the exact ones at a step with a mark.
const char* FindNulOrEndOfTextInWords(const char* from, const char* to) {
  constexpr int kWords = 4;
  constexpr std::ptrdiff_t kStep = kWords * Words::kWidth;
  const std::uint64_t endOfText = Words::Splat(kEndOfText);
  const char* const start = from;
  std::ptrdiff_t again = 0;  // bytes looked at a second time
  int falseSteps = 0;
  for (; to - from >= kStep; from += kStep) {
    std::uint64_t any = 0;
    for (int k = 0; k < kWords; ++k) {
      const std::uint64_t w = Words::Load(from + k * Words::kWidth);
      any |= falseSteps < kMostFalseSteps ? (w - Words::kOnes) | ((w ^ endOfText) - Words::kOnes)
                                          : Words::Special(w);
    }
    if ((any & Words::kTops) == 0) continue;
    again += kStep;
    for (int k = 0; k < kWords; ++k) {
      const char* word = from + k * Words::kWidth;
      if (const std::uint64_t marks = Words::Special(Words::Load(word)) & Words::kTops;
          marks != 0) {
        Looked(from + kStep - start + again);
        return word + std::countr_zero(marks) / 8;
      }
    }
    ++falseSteps;
  }
  const char* found = FindPlainly(from, to);
  Looked(found - start + again);
  return found;
}

// The search of SearchPairOrNot on the portable path, for a text whose key bytes
// are below 128. The marks of kWords words a step are merged before any branch;
// a step with a mark is looked at again word by word with the exact marks, and
// at each of those byte by byte: a key byte with the second byte in its place is
// a candidate, compared whole.
template <bool kNulsToo, bool kPair, int kWords>
Found SearchWords(const char* from, const char* last, const char* end, std::string_view text,
                  Keys keys) {
  constexpr std::ptrdiff_t kStep = kWords * Words::kWidth;
  const std::size_t key = keys.key;
  const std::ptrdiff_t apart =
      static_cast<std::ptrdiff_t>(keys.second) - static_cast<std::ptrdiff_t>(key);
  const char keyByte = text[key];
  const char nextByte = text[keys.second];
  const std::uint64_t rare = Words::Splat(keyByte);
  const std::uint64_t next = Words::Splat(nextByte);
  const char* const start = from;
  const char* const stop = kNulsToo ? end : last + key + 1;
  std::ptrdiff_t compared = 0;
  const char* at = nullptr;
  // Looks at the exact marks of the step at `step`: sets `at` where they settle
  // the search (`stop` where they reach it first); whether the step held a mark.
  const auto lookAt = [&](const char* step) {
    bool marked = false;
    compared += kStep;
    for (int k = 0; k < kWords; ++k) {
      const char* word = step + k * Words::kWidth;
      std::uint64_t marks = ExactMarks<kNulsToo, kPair>(
          Words::Load(word), kPair ? Words::Load(word + apart) : 0, rare, next);
      marked = marked || marks != 0;
      for (; marks != 0; marks &= marks - 1) {
        const char* position = word + std::countr_zero(marks) / 8;
        if (position >= stop) {
          at = stop;
          return true;
        }
        if (kNulsToo && (*position == 0 || *position == kEndOfText)) {
          at = position;
          return true;
        }
        const char* begin = position - key;
        if (*position != keyByte || position[apart] != nextByte || begin > last) continue;
        compared += static_cast<std::ptrdiff_t>(text.size());
        if (std::memcmp(begin, text.data(), text.size()) == 0) {
          at = begin;
          return true;
        }
      }
    }
    return marked;
  };
  const char* step = from + key;
  int falseSteps = 0;
  for (; step < stop && falseSteps < kMostFalseSteps; step += kStep) {
    std::uint64_t any = 0;
    for (int k = 0; k < kWords; ++k) {
      const char* word = step + k * Words::kWidth;
      any |= LooseMarks<kNulsToo, kPair>(Words::Load(word), kPair ? Words::Load(word + apart) : 0,
                                         rare, next);
    }
    if ((any & Words::kTops) == 0) continue;
    if (!lookAt(step)) ++falseSteps;
    if (at != nullptr) break;
  }
  for (; at == nullptr && step < stop; step += kStep) {
    std::uint64_t any = 0;
    for (int k = 0; k < kWords; ++k) {
      const char* word = step + k * Words::kWidth;
      any |= ExactMarks<kNulsToo, kPair>(Words::Load(word), kPair ? Words::Load(word + apart) : 0,
                                         rare, next);
    }
    if (any != 0 && lookAt(step) && at != nullptr) break;
  }
  Looked((at != nullptr ? step + kStep : step) - start + compared);
  if (at == stop) at = nullptr;
  if constexpr (kNulsToo) {
    // A NUL or Ctrl-Z before it among the bytes not looked at yet.
    const char* unseen = std::min(at != nullptr ? at : end, start + key);
    if (const char* special = FindNulOrEndOfTextInWords(start, unseen); special != unseen) {
      return {special, true};
    }
    if (at != nullptr) return {at, *at == 0 || *at == kEndOfText};
  }
  return {at, false};
}

// The portable search. A key byte that the records' table ranks rare (or not at
// all) is the filter alone, eight words a step; a common one (found in most
// lines) is paired with the second in the filter, four words a step, as
// candidates (or finds, of a text of one byte) come every few words. A text with
// a key byte of 128 or more takes the general word search.
constexpr int kMostRareCommonness = 30;

template <bool kNulsToo>
Found SearchPortably(const char* from, const char* last, const char* end, std::string_view text,
                     Keys keys) {
  const auto below128 = [&](std::size_t i) { return static_cast<unsigned char>(text[i]) < 128; };
  if (!below128(keys.key) || !below128(keys.second)) {
    return SearchWith<Words, kNulsToo>(from, last, end, text, keys);
  }
  if (Commonness(static_cast<unsigned char>(text[keys.key])) <= kMostRareCommonness) {
    return SearchWords<kNulsToo, false, 8>(from, last, end, text, keys);
  }
  if (keys.second == keys.key) return SearchWords<kNulsToo, false, 4>(from, last, end, text, keys);
  return SearchWords<kNulsToo, true, 4>(from, last, end, text, keys);
}

// ---- x86-64: AVX2 where the processor has it, SSE2 everywhere.

#if defined(__x86_64__)

// Asked while the program's static objects are made (the default path), before
// anything else may have looked at the processor.
bool HasShuffles() {
  static const bool has =
      (__builtin_cpu_init(), __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt"));
  return has;
}

bool HasAvx2() {
  static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
  return has;
}

#endif

// For each set of kept bytes of eight (bit i: byte i is kept), the shuffle that
// moves them to the front, in order.
[[maybe_unused]] constexpr std::array<std::array<std::uint8_t, 8>, 256> MakePackTable() {
  std::array<std::array<std::uint8_t, 8>, 256> table{};
  for (std::size_t kept = 0; kept < 256; ++kept) {
    std::size_t next = 0;
    for (std::size_t i = 0; i < 8; ++i) {
      if (kept & (std::size_t{1} << i)) table[kept][next++] = static_cast<std::uint8_t>(i);
    }
    for (; next < 8; ++next) table[kept][next] = 0x80;
  }
  return table;
}

#if defined(__x86_64__) || defined(__wasm_simd128__)
alignas(16) constexpr std::array<std::array<std::uint8_t, 8>, 256> kPack = MakePackTable();
#endif

#if defined(__x86_64__)

__attribute__((target("ssse3,popcnt"))) std::size_t CompactWithShuffles(char* data,
                                                                        std::size_t size) {
  char* out = data;
  const char* in = data;
  const char* const end = data + size;
  const __m128i zero = _mm_setzero_si128();
  const __m128i eight = _mm_set1_epi8(8);
  while (end - in >= 64) {
    // Long runs of NULs go by 64 bytes a step.
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 32));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 48));
    const __m128i any = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, zero)) == 0xFFFF) {
      in += 64;
      continue;
    }
    for (const __m128i bytes : {a, b, c, d}) {
      const auto nul = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)));
      if (nul == 0) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
        out += 16;
      } else if (nul != 0xFFFF) {
        const unsigned kept = ~nul & 0xFFFF;
        const __m128i low =
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kPack[kept & 0xFF].data()));
        const __m128i high = _mm_add_epi8(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kPack[kept >> 8].data())), eight);
        const __m128i packed = _mm_shuffle_epi8(bytes, _mm_unpacklo_epi64(low, high));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), packed);
        out += std::popcount(kept & 0xFF);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_srli_si128(packed, 8));
        out += std::popcount(kept >> 8);
      }
    }
    in += 64;
  }
  out += CompactPlainly(out, in, end);
  return static_cast<std::size_t>(out - data);
}

__attribute__((target("avx2"))) const char* FindWithAvx2(const char* from, const char* to) {
  const __m256i nul = _mm256_setzero_si256();
  const __m256i eot = _mm256_set1_epi8(kEndOfText);
  const char* const start = from;
  while (to - from >= 64) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32));
    const __m256i hits =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(a, nul), _mm256_cmpeq_epi8(a, eot)),
                        _mm256_or_si256(_mm256_cmpeq_epi8(b, nul), _mm256_cmpeq_epi8(b, eot)));
    if (!_mm256_testz_si256(hits, hits)) break;
    from += 64;
  }
  const char* found = FindPlainly(from, to);
  Looked(found - start);
  return found;
}

// Candidates are the positions whose first and last bytes are the text's; each is
// then compared whole. Masks of 32 positions at a time.
__attribute__((target("avx2"))) const char* FindTextWithAvx2(const char* from, const char* last,
                                                             std::string_view text) {
  const std::size_t size = text.size();
  const __m256i first = _mm256_set1_epi8(text.front());
  const __m256i final = _mm256_set1_epi8(text.back());
  const char* const start = from;
  std::ptrdiff_t compared = 0;
  for (; from <= last; from += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + size - 1));
    auto mask = static_cast<unsigned>(_mm256_movemask_epi8(
        _mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, final))));
    while (mask != 0) {
      const char* candidate = from + std::countr_zero(mask);
      if (candidate > last) break;
      compared += static_cast<std::ptrdiff_t>(size);
      if (size <= 2 || std::memcmp(candidate + 1, text.data() + 1, size - 2) == 0) {
        Looked(from + 32 - start + compared);
        return candidate;
      }
      mask &= mask - 1;
    }
  }
  Looked(from - start + compared);
  return nullptr;
}

// Candidates are the positions of the text's rarest byte (offset `key` into it)
// where its next rarest byte is in its place too, found from the same loads as
// the NULs and Ctrl-Zs, 64 positions a step; each is then compared whole.
__attribute__((target("avx2"))) Found FindTextOrNulOrEndOfTextWithAvx2(
    const char* from, const char* last, const char* end, std::string_view text, Keys keys) {
  const std::size_t key = keys.key;
  const std::ptrdiff_t apart =
      static_cast<std::ptrdiff_t>(keys.second) - static_cast<std::ptrdiff_t>(key);
  const __m256i rare = _mm256_set1_epi8(text[key]);
  const __m256i next = _mm256_set1_epi8(text[keys.second]);
  const __m256i nul = _mm256_setzero_si256();
  const __m256i eot = _mm256_set1_epi8(kEndOfText);
  // Positions are those of the key byte; an occurrence begins `key` before it.
  const char* start = from;
  std::ptrdiff_t compared = 0;
  for (from += key; from < end; from += 64) {
    const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
    const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32));
    const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + apart));
    const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + apart + 32));
    const __m256i hits0 =
        _mm256_or_si256(_mm256_and_si256(_mm256_cmpeq_epi8(a0, rare), _mm256_cmpeq_epi8(b0, next)),
                        _mm256_or_si256(_mm256_cmpeq_epi8(a0, nul), _mm256_cmpeq_epi8(a0, eot)));
    const __m256i hits1 =
        _mm256_or_si256(_mm256_and_si256(_mm256_cmpeq_epi8(a1, rare), _mm256_cmpeq_epi8(b1, next)),
                        _mm256_or_si256(_mm256_cmpeq_epi8(a1, nul), _mm256_cmpeq_epi8(a1, eot)));
    const __m256i any = _mm256_or_si256(hits0, hits1);
    if (_mm256_testz_si256(any, any)) continue;
    std::uint64_t mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(hits0)) |
                         std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(hits1))}
                             << 32;
    for (; mask != 0; mask &= mask - 1) {
      const char* at = from + std::countr_zero(mask);
      if (at >= end) break;
      if (*at == 0 || *at == kEndOfText) {
        Looked(from + 64 - start + compared);
        // The bytes from `start` up to it: a NUL or Ctrl-Z among the first `key`
        // of them is found by a plain look.
        const char* before = FindNulOrEndOfText(start, std::min(at, start + key));
        return {before != std::min(at, start + key) ? before : at, true};
      }
      const char* begin = at - key;
      if (begin > last) continue;
      compared += static_cast<std::ptrdiff_t>(text.size());
      if (text.size() > 1 && std::memcmp(begin, text.data(), text.size()) != 0) continue;
      Looked(from + 64 - start + compared);
      if (key > 0) {
        // A NUL or Ctrl-Z just before the hit, among the `key` bytes not yet looked at.
        const char* unseen = std::min(begin, start + key);
        if (const char* before = FindNulOrEndOfText(start, unseen); before != unseen) {
          return {before, true};
        }
      }
      return {begin, false};
    }
  }
  Looked(std::max(end - start, std::ptrdiff_t{0}) + compared);
  // The first `key` bytes were not looked at for NULs.
  const char* unseen = std::min(end, start + key);
  if (const char* special = FindNulOrEndOfText(start, unseen); special != unseen) {
    return {special, true};
  }
  return {};
}

#endif

#if defined(__wasm_simd128__)

std::size_t CompactWithSimd128(char* data, std::size_t size) {
  char* out = data;
  const char* in = data;
  const char* const end = data + size;
  const v128_t zero = wasm_i8x16_splat(0);
  const v128_t eight = wasm_i8x16_splat(8);
  while (end - in >= 64) {
    // Long runs of NULs go by 64 bytes a step.
    const v128_t a = wasm_v128_load(in);
    const v128_t b = wasm_v128_load(in + 16);
    const v128_t c = wasm_v128_load(in + 32);
    const v128_t d = wasm_v128_load(in + 48);
    if (!wasm_v128_any_true(wasm_v128_or(wasm_v128_or(a, b), wasm_v128_or(c, d)))) {
      in += 64;
      continue;
    }
    for (const v128_t bytes : {a, b, c, d}) {
      const std::uint32_t nul = wasm_i8x16_bitmask(wasm_i8x16_eq(bytes, zero));
      if (nul == 0) {
        wasm_v128_store(out, bytes);
        out += 16;
      } else if (nul != 0xFFFF) {
        const std::uint32_t kept = ~nul & 0xFFFF;
        const v128_t low = wasm_v128_load64_zero(kPack[kept & 0xFF].data());
        const v128_t high = wasm_i8x16_add(wasm_v128_load64_zero(kPack[kept >> 8].data()), eight);
        // Indices of 0x80 and more give a zero byte.
        const v128_t order = wasm_i64x2_shuffle(low, high, 0, 2);
        const v128_t packed = wasm_i8x16_swizzle(bytes, order);
        wasm_v128_store64_lane(out, packed, 0);
        out += std::popcount(kept & 0xFF);
        wasm_v128_store64_lane(out, packed, 1);
        out += std::popcount(kept >> 8);
      }
    }
    in += 64;
  }
  out += CompactPlainly(out, in, end);
  return static_cast<std::size_t>(out - data);
}

#endif

// Eight bytes a step: a word of NULs is skipped, a word without one copied whole.
std::size_t CompactWords(char* data, std::size_t size) {
  char* out = data;
  const char* in = data;
  const char* const end = data + size;
  const Words::Bytes nul = Words::Splat(0);
  for (; end - in >= 8; in += 8) {
    const Words::Bytes word = Words::Load(in);
    if (word == 0) continue;
    if (Words::Equal(word, nul) == 0) {
      std::memmove(out, in, 8);
      out += 8;
      continue;
    }
    out += CompactPlainly(out, in, in + 8);
  }
  out += CompactPlainly(out, in, end);
  return static_cast<std::size_t>(out - data);
}

// ---- Which path.

constexpr ScanPath kAllPaths[] = {ScanPath::kAvx2, ScanPath::kSse2, ScanPath::kSimd128,
                                  ScanPath::kPortable};

ScanPath FastestAllowed() {
  for (const ScanPath path : kAllPaths) {
    const bool allowed = VEXA_SCAN_CAP == 0 || (VEXA_SCAN_CAP == 1 && path != ScanPath::kAvx2) ||
                         path == ScanPath::kPortable;
    if (allowed && CanScanWith(path)) return path;
  }
  return ScanPath::kPortable;
}

std::atomic<ScanPath> chosen{FastestAllowed()};

ScanPath Path() {
  return chosen.load(std::memory_order_relaxed);
}

}  // namespace

bool CanScanWith(ScanPath path) {
  switch (path) {
    case ScanPath::kAvx2:
#if defined(__x86_64__)
      return HasAvx2();
#else
      return false;
#endif
    case ScanPath::kSse2:
#if defined(__x86_64__)
      return true;
#else
      return false;
#endif
    case ScanPath::kSimd128:
#if defined(__wasm_simd128__)
      return true;
#else
      return false;
#endif
    case ScanPath::kPortable:
      return true;
  }
  return false;
}

ScanPath DefaultScanPath() {
  static const ScanPath path = FastestAllowed();
  return path;
}

void UseScanPath(ScanPath path) {
  chosen.store(CanScanWith(path) ? path : ScanPath::kPortable, std::memory_order_relaxed);
}

ScanPath ScanPathInUse() {
  return Path();
}

const char* ScanPathName(ScanPath path) {
  switch (path) {
    case ScanPath::kAvx2:
      return "AVX2";
    case ScanPath::kSse2:
      return "SSE2";
    case ScanPath::kSimd128:
      return "SIMD128";
    case ScanPath::kPortable:
      return "portable";
  }
  return "?";
}

std::uint64_t BytesLookedAt() {
  return looked;
}

const char* FindText(const char* from, const char* last, std::string_view text) {
  if (from > last) return nullptr;
  const ScanPath path = Path();
  if (text.size() == 1 && (path == ScanPath::kAvx2 || path == ScanPath::kSse2)) {
    // The C library's own vector search: AVX2 or SSE2 as the processor has.
    const auto* found = static_cast<const char*>(
        std::memchr(from, text.front(), static_cast<std::size_t>(last - from + 1)));
    Looked((found != nullptr ? found + 1 : last + 1) - from);
    return found;
  }
  switch (path) {
#if defined(__x86_64__)
    case ScanPath::kAvx2:
      return FindTextWithAvx2(from, last, text);
    case ScanPath::kSse2:
      return SearchWith<Sse2, false>(from, last, nullptr, text, KeysOf(text)).at;
#endif
#if defined(__wasm_simd128__)
    case ScanPath::kSimd128:
      return SearchWith<Simd128, false>(from, last, nullptr, text, KeysOf(text)).at;
#endif
    default:
      return SearchPortably<false>(from, last, nullptr, text, KeysOf(text)).at;
  }
}

Found FindTextOrNulOrEndOfText(const char* from, const char* last, const char* end,
                               std::string_view text) {
  const Keys keys = KeysOf(text);
  switch (Path()) {
#if defined(__x86_64__)
    case ScanPath::kAvx2:
      return FindTextOrNulOrEndOfTextWithAvx2(from, last, end, text, keys);
    case ScanPath::kSse2:
      return SearchWith<Sse2, true>(from, last, end, text, keys);
#endif
#if defined(__wasm_simd128__)
    case ScanPath::kSimd128:
      return SearchWith<Simd128, true>(from, last, end, text, keys);
#endif
    default:
      return SearchPortably<true>(from, last, end, text, keys);
  }
}

std::size_t CompactNulBytes(char* data, std::size_t size) {
  char* const first = static_cast<char*>(std::memchr(data, 0, size));
  if (first == nullptr) return size;
  const auto before = static_cast<std::size_t>(first - data);
  const std::size_t after = size - before;
  switch (Path()) {
#if defined(__x86_64__)
    case ScanPath::kAvx2:
    case ScanPath::kSse2:
      if (HasShuffles()) return before + CompactWithShuffles(first, after);
      break;
#endif
#if defined(__wasm_simd128__)
    case ScanPath::kSimd128:
      return before + CompactWithSimd128(first, after);
#endif
    default:
      break;
  }
  return before + CompactWords(first, after);
}

const char* FindNulOrEndOfText(const char* from, const char* to) {
  switch (Path()) {
#if defined(__x86_64__)
    case ScanPath::kAvx2:
      return FindWithAvx2(from, to);
    case ScanPath::kSse2:
      return FindNulOrEndOfTextWith<Sse2>(from, to);
#endif
#if defined(__wasm_simd128__)
    case ScanPath::kSimd128:
      return FindNulOrEndOfTextWith<Simd128>(from, to);
#endif
    default:
      return FindNulOrEndOfTextInWords(from, to);
  }
}

}  // namespace vexa
