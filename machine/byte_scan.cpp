#include "machine/byte_scan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vexa {
namespace {

constexpr char kEndOfText = 26;  // Ctrl-Z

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

// The scalar forms, used where there are no vector instructions and for the
// last bytes of a range.
std::size_t CompactPlainly(char* out, const char* in, const char* end) {
  char* const start = out;
  for (; in < end; ++in) {
    *out = *in;
    out += *in != 0;
  }
  return static_cast<std::size_t>(out - start);
}

const char* FindPlainly(const char* from, const char* to) {
  while (from < to && *from != 0 && *from != kEndOfText) ++from;
  return from;
}

#if defined(__x86_64__)

bool HasShuffles() {
  static const bool has = __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
  return has;
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// For each set of kept bytes of eight (bit i: byte i is kept), the shuffle that
// moves them to the front, in order.
constexpr std::array<std::array<std::uint8_t, 8>, 256> MakePackTable() {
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
alignas(16) constexpr std::array<std::array<std::uint8_t, 8>, 256> kPack = MakePackTable();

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
  while (to - from >= 64) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32));
    const __m256i hits =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(a, nul), _mm256_cmpeq_epi8(a, eot)),
                        _mm256_or_si256(_mm256_cmpeq_epi8(b, nul), _mm256_cmpeq_epi8(b, eot)));
    if (!_mm256_testz_si256(hits, hits)) break;
    from += 64;
  }
  return FindPlainly(from, to);
}

const char* FindWithSse2(const char* from, const char* to) {
  const __m128i nul = _mm_setzero_si128();
  const __m128i eot = _mm_set1_epi8(kEndOfText);
  while (to - from >= 32) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16));
    const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(a, nul), _mm_cmpeq_epi8(a, eot)),
                                      _mm_or_si128(_mm_cmpeq_epi8(b, nul), _mm_cmpeq_epi8(b, eot)));
    if (_mm_movemask_epi8(hits) != 0) break;
    from += 32;
  }
  return FindPlainly(from, to);
}

// Candidates are the positions whose first and last bytes are the text's; each is
// then compared whole. Masks of 32 positions at a time.
__attribute__((target("avx2"))) const char* FindTextWithAvx2(const char* from, const char* last,
                                                             std::string_view text) {
  const std::size_t size = text.size();
  const __m256i first = _mm256_set1_epi8(text.front());
  const __m256i final = _mm256_set1_epi8(text.back());
  for (; from <= last; from += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + size - 1));
    auto mask = static_cast<unsigned>(_mm256_movemask_epi8(
        _mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, final))));
    while (mask != 0) {
      const char* candidate = from + std::countr_zero(mask);
      if (candidate > last) return nullptr;
      if (size <= 2 || std::memcmp(candidate + 1, text.data() + 1, size - 2) == 0) return candidate;
      mask &= mask - 1;
    }
  }
  return nullptr;
}

const char* FindTextWithSse2(const char* from, const char* last, std::string_view text) {
  const std::size_t size = text.size();
  const __m128i first = _mm_set1_epi8(text.front());
  const __m128i final = _mm_set1_epi8(text.back());
  for (; from <= last; from += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + size - 1));
    auto mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, final))));
    while (mask != 0) {
      const char* candidate = from + std::countr_zero(mask);
      if (candidate > last) return nullptr;
      if (size <= 2 || std::memcmp(candidate + 1, text.data() + 1, size - 2) == 0) return candidate;
      mask &= mask - 1;
    }
  }
  return nullptr;
}

// Candidates are the positions of the text's rarest byte (offset `key` into it)
// where its next rarest byte (offset `second`) is in its place too, found from the
// same loads as the NULs and Ctrl-Zs, 64 positions a step; each is then compared
// whole. A text of one byte has no second: `second` is `key`.
__attribute__((target("avx2"))) Found FindTextOrNulOrEndOfTextWithAvx2(
    const char* from, const char* last, const char* end, std::string_view text, std::size_t key,
    std::size_t second) {
  const __m256i rare = _mm256_set1_epi8(text[key]);
  const __m256i next = _mm256_set1_epi8(text[second]);
  const std::ptrdiff_t apart =
      static_cast<std::ptrdiff_t>(second) - static_cast<std::ptrdiff_t>(key);
  const __m256i nul = _mm256_setzero_si256();
  const __m256i eot = _mm256_set1_epi8(kEndOfText);
  // Positions are those of the key byte; an occurrence begins `key` before it.
  const char* start = from;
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
        // The bytes from `start` up to it: a NUL or Ctrl-Z among the first `key`
        // of them is found by a plain look.
        const char* before = FindNulOrEndOfText(start, std::min(at, start + key));
        return {before != std::min(at, start + key) ? before : at, true};
      }
      const char* begin = at - key;
      if (begin < start || begin > last) continue;
      if (text.size() > 1 && std::memcmp(begin, text.data(), text.size()) != 0) continue;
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
  // The first `key` bytes were not looked at for NULs.
  const char* unseen = std::min(end, start + key);
  if (const char* special = FindNulOrEndOfText(start, unseen); special != unseen) {
    return {special, true};
  }
  return {};
}

#endif

[[maybe_unused]] const char* FindTextPlainly(const char* from, const char* last,
                                             std::string_view text) {
  for (; from <= last; ++from) {
    from = static_cast<const char*>(
        std::memchr(from, text.front(), static_cast<std::size_t>(last - from + 1)));
    if (from == nullptr) return nullptr;
    if (std::memcmp(from, text.data(), text.size()) == 0) return from;
  }
  return nullptr;
}

}  // namespace

const char* FindText(const char* from, const char* last, std::string_view text) {
  if (from > last) return nullptr;
  if (text.size() == 1) {
    return static_cast<const char*>(
        std::memchr(from, text.front(), static_cast<std::size_t>(last - from + 1)));
  }
#if defined(__x86_64__)
  if (HasAvx2()) return FindTextWithAvx2(from, last, text);
  return FindTextWithSse2(from, last, text);
#else
  return FindTextPlainly(from, last, text);
#endif
}

Found FindTextOrNulOrEndOfText(const char* from, const char* last, const char* end,
                               std::string_view text) {
#if defined(__x86_64__)
  if (HasAvx2()) {
    const std::size_t key = RarestByte(text);
    const std::size_t second = text.size() > 1 ? RarestByte(text, key) : key;
    return FindTextOrNulOrEndOfTextWithAvx2(from, last, end, text, key, second);
  }
#endif
  // Two passes: an occurrence that would run over a NUL or Ctrl-Z holds it, and
  // the text holds neither, so none begins at or after the first of them less
  // than its length before it.
  const char* special = FindNulOrEndOfText(from, end);
  if (special > from) {
    if (const char* hit = FindText(from, std::min(last, special - 1), text)) return {hit, false};
  }
  if (special != end) return {special, true};
  return {};
}

std::size_t CompactNulBytes(char* data, std::size_t size) {
  char* const first = static_cast<char*>(std::memchr(data, 0, size));
  if (first == nullptr) return size;
  const auto before = static_cast<std::size_t>(first - data);
#if defined(__x86_64__)
  if (HasShuffles()) return before + CompactWithShuffles(first, size - before);
#endif
  return before + CompactPlainly(first, first, data + size);
}

const char* FindNulOrEndOfText(const char* from, const char* to) {
#if defined(__x86_64__)
  if (HasAvx2()) return FindWithAvx2(from, to);
  return FindWithSse2(from, to);
#else
  return FindPlainly(from, to);
#endif
}

}  // namespace vexa
