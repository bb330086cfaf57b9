// The vector scans of the input file's bytes against their plain definitions,
// over buffers of every length around the vector sizes and every NUL density.
#include "machine/byte_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace vexa {
namespace {

std::string RandomBytes(std::mt19937& generator, std::size_t size, unsigned nulPercent,
                        unsigned endOfTextPercent) {
  std::string bytes(size, ' ');
  for (char& c : bytes) {
    const unsigned roll = generator() % 100;
    c = roll < nulPercent                      ? '\0'
        : roll < nulPercent + endOfTextPercent ? '\x1a'
                                               : static_cast<char>(1 + generator() % 255);
  }
  return bytes;
}

TEST(ByteScan, CompactingDropsExactlyTheNulBytes) {
  std::mt19937 generator(7);
  for (const unsigned density : {0u, 1u, 10u, 50u, 90u, 99u, 100u}) {
    for (std::size_t size = 0; size < 300; ++size) {
      std::string bytes = RandomBytes(generator, size, density, 0);
      std::string expected = bytes;
      expected.erase(std::remove(expected.begin(), expected.end(), '\0'), expected.end());
      const std::size_t left = CompactNulBytes(bytes.data(), bytes.size());
      ASSERT_EQ(bytes.substr(0, left), expected) << "size " << size << ", " << density << "% NUL";
    }
  }
  // Long runs of NULs around text, as fixed-width records are padded.
  std::string padded;
  for (int record = 0; record < 50; ++record) {
    std::string text = "RECORD " + std::to_string(record) + "\r\n";
    padded += text + std::string(256 - text.size() - static_cast<std::size_t>(record), '\0');
  }
  std::string expected = padded;
  expected.erase(std::remove(expected.begin(), expected.end(), '\0'), expected.end());
  EXPECT_EQ(padded.substr(0, CompactNulBytes(padded.data(), padded.size())), expected);
}

TEST(ByteScan, FindsTheFirstNulOrCtrlZ) {
  std::mt19937 generator(11);
  for (const unsigned density : {0u, 1u, 5u, 50u}) {
    for (std::size_t size = 0; size < 300; ++size) {
      const std::string bytes = RandomBytes(generator, size, density / 2, density - density / 2);
      for (std::size_t from = 0; from <= std::min<std::size_t>(size, 3); ++from) {
        const auto expected = std::find_if(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                           bytes.end(), [](char c) { return c == 0 || c == 26; });
        const char* found = FindNulOrEndOfText(bytes.data() + from, bytes.data() + size);
        ASSERT_EQ(found - bytes.data(), expected - bytes.begin()) << "size " << size;
      }
    }
  }
}

TEST(ByteScan, FindsTheTextOrTheFirstNulOrCtrlZ) {
  std::mt19937 generator(13);
  // Texts whose rarest byte is first, in the middle and last.
  for (const std::string text : {"Q", "QA", "EQE", "ZZZQQQ", "EE1Q", "-", ", FL"}) {
    for (int round = 0; round < 400; ++round) {
      const std::size_t size = generator() % 300;
      std::string bytes(size + 200, 'E');  // room behind the bytes for the loads
      for (std::size_t i = 0; i < size; ++i) {
        const unsigned roll = generator() % 100;
        bytes[i] = roll < 2    ? '\0'
                   : roll < 3  ? '\x1a'
                   : roll < 20 ? text[generator() % text.size()]
                               : 'E';
      }
      for (std::size_t i = 0; i < size && generator() % 4 == 0; i += 1 + generator() % 50) {
        bytes.replace(i, std::min(text.size(), size - i), text.substr(0, size - i));
      }
      const std::size_t from = size > 0 ? generator() % (size / 2 + 1) : 0;
      // The model: the first NUL or Ctrl-Z, or earlier, an occurrence wholly before it.
      std::size_t special = from;
      while (special < size && bytes[special] != 0 && bytes[special] != 26) ++special;
      const std::size_t occurrence = std::string_view(bytes).substr(0, size).find(text, from);
      const char* data = bytes.data();
      const Found found = FindTextOrNulOrEndOfText(
          data + from, data + size - std::min(size, text.size()), data + size, text);
      SCOPED_TRACE(text + ", round " + std::to_string(round));
      if (occurrence != std::string_view::npos && occurrence + text.size() <= special &&
          size >= text.size()) {
        ASSERT_EQ(found.at, data + occurrence);
        EXPECT_FALSE(found.nulOrEndOfText);
      } else if (special < size) {
        ASSERT_EQ(found.at, data + special);
        EXPECT_TRUE(found.nulOrEndOfText);
      } else {
        EXPECT_EQ(found.at, nullptr);
      }
    }
  }
}

}  // namespace
}  // namespace vexa
