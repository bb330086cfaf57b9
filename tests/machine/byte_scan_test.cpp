// The block scans against their plain definitions, on every path this build and
// processor can take (a path it cannot take is skipped, and says so): buffers of
// every length around the vector sizes and every NUL density, blocks as dense
// with finds as a block can be, searched as the reader searches them, and what
// each search looks at, which grows with the bytes it passes over and not with
// the finds.
#include "machine/byte_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace vexa {

// For the names of the cases.
void PrintTo(ScanPath path, std::ostream* out) {
  *out << ScanPathName(path);
}

namespace {

constexpr char kCtrlZ = '\x1a';

bool Special(char c) {
  return c == 0 || c == kCtrlZ;
}

std::string RandomBytes(std::mt19937& generator, std::size_t size, unsigned nulPercent,
                        unsigned endOfTextPercent) {
  std::string bytes(size, ' ');
  for (char& c : bytes) {
    const unsigned roll = generator() % 100;
    c = roll < nulPercent                      ? '\0'
        : roll < nulPercent + endOfTextPercent ? kCtrlZ
                                               : static_cast<char>(1 + generator() % 255);
  }
  return bytes;
}

// The plain definition of FindTextOrNulOrEndOfText over bytes[from, size): the
// first NUL or Ctrl-Z, or before it the first occurrence (beginning at or before
// `last`); SIZE_MAX for neither.
struct ModelFind {
  std::size_t at = SIZE_MAX;
  bool special = false;
  bool operator==(const ModelFind&) const = default;
};

ModelFind Model(std::string_view bytes, std::size_t from, std::size_t last, std::string_view text) {
  std::size_t special = from;
  while (special < bytes.size() && !Special(bytes[special])) ++special;
  const std::size_t occurrence = bytes.find(text, from);
  if (occurrence != std::string_view::npos && occurrence <= last &&
      occurrence + text.size() <= special) {
    return {occurrence, false};
  }
  if (special < bytes.size()) return {special, true};
  return {};
}

// The bytes as the reader holds a block: room behind them for the loads.
struct Block {
  explicit Block(std::string_view bytes) : storage(bytes) {
    storage.append(kScanSlack + 4096, 'E');
    size = bytes.size();
  }
  const char* data() const { return storage.data(); }
  std::string storage;
  std::size_t size;
};

// The same for every `from` of one block at once.
class BlockModel {
 public:
  BlockModel(std::string_view bytes, std::string_view text)
      : size_(bytes.size()),
        text_(text.size()),
        nextSpecial_(bytes.size() + 1, bytes.size()),
        nextOccurrence_(bytes.size() + 1, SIZE_MAX) {
    std::vector<bool> begins(bytes.size(), false);
    for (std::size_t at = bytes.find(text); at != std::string_view::npos;
         at = bytes.find(text, at + 1)) {
      begins[at] = true;
    }
    for (std::size_t i = bytes.size(); i-- > 0;) {
      nextSpecial_[i] = Special(bytes[i]) ? i : nextSpecial_[i + 1];
      nextOccurrence_[i] = begins[i] ? i : nextOccurrence_[i + 1];
    }
  }
  ModelFind From(std::size_t from, std::size_t last) const {
    const std::size_t special = nextSpecial_[from];
    const std::size_t occurrence = nextOccurrence_[from];
    if (occurrence <= last && occurrence + text_ <= special) return {occurrence, false};
    if (special < size_) return {special, true};
    return {};
  }

 private:
  std::size_t size_;
  std::size_t text_;
  std::vector<std::size_t> nextSpecial_;
  std::vector<std::size_t> nextOccurrence_;
};

ModelFind Search(const Block& block, std::size_t from, std::size_t last, std::string_view text) {
  const char* data = block.data();
  const Found found = FindTextOrNulOrEndOfText(data + from, data + last, data + block.size, text);
  if (found.at == nullptr) return {};
  return {static_cast<std::size_t>(found.at - data), found.nulOrEndOfText};
}

class ByteScanTest : public ::testing::TestWithParam<ScanPath> {
 protected:
  void SetUp() override {
    if (!CanScanWith(GetParam())) {
      GTEST_SKIP() << ScanPathName(GetParam()) << " is not there on this build and processor";
    }
    UseScanPath(GetParam());
  }
  void TearDown() override { UseScanPath(DefaultScanPath()); }
};

TEST_P(ByteScanTest, CompactingDropsExactlyTheNulBytes) {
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

TEST_P(ByteScanTest, FindsTheFirstNulOrCtrlZ) {
  std::mt19937 generator(11);
  for (const unsigned density : {0u, 1u, 5u, 50u}) {
    for (std::size_t size = 0; size < 300; ++size) {
      const std::string random = RandomBytes(generator, size, density / 2, density - density / 2);
      // Exactly the bytes, nothing behind them: the scan reads nothing outside.
      const std::vector<char> bytes(random.begin(), random.end());
      for (std::size_t from = 0; from <= std::min<std::size_t>(size, 3); ++from) {
        const auto expected =
            std::find_if(random.begin() + static_cast<std::ptrdiff_t>(from), random.end(), Special);
        const char* found = FindNulOrEndOfText(bytes.data() + from, bytes.data() + size);
        ASSERT_EQ(found - bytes.data(), expected - random.begin()) << "size " << size;
      }
    }
  }
  // Bytes of 128 and more for many steps (the NUL's and the Ctrl-Z's with the top
  // bit among them), then the first NUL or Ctrl-Z anywhere, or none.
  for (const std::size_t special : {0, 1, 63, 64, 2000, 4095, 6000, 8191, 8192}) {
    std::vector<char> bytes(8192);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = static_cast<char>(i % 3 == 0 ? 0x80 : i % 3 == 1 ? 0x9a : 0x80 | (i & 0x7F));
    }
    if (special < bytes.size()) bytes[special] = special % 2 == 0 ? '\0' : kCtrlZ;
    const char* found = FindNulOrEndOfText(bytes.data(), bytes.data() + bytes.size());
    EXPECT_EQ(found - bytes.data(), static_cast<std::ptrdiff_t>(special)) << "at " << special;
  }
}

// Mostly 'E', else a byte one bit from one of the text's, a NUL's or a Ctrl-Z's
// (0x01, 0x1B), which a scan that marks bytes arithmetically may mark too.
char NearMiss(std::mt19937& generator, std::string_view text) {
  const unsigned roll = generator() % 10;
  if (roll < 6) return 'E';
  const char near = roll < 8 ? text[generator() % text.size()] : roll < 9 ? '\0' : kCtrlZ;
  return static_cast<char>(near ^ (1 << (generator() % 2)));
}

// Texts whose rarest byte is first, in the middle and last, of one byte, and of
// bytes that the records' table does not rank.
const std::vector<std::string> kTexts = {"Q", "QA",   "EQE",      "ZZZQQQ",       "EE1Q",
                                         "-", ", FL", "\xe9\x7f", "QUARTZ HOLLOW"};

TEST_P(ByteScanTest, FindsTheText) {
  std::mt19937 generator(17);
  for (const std::string& text : kTexts) {
    for (int round = 0; round < 400; ++round) {
      const std::size_t size = text.size() + generator() % 300;
      std::string bytes(size, 'E');
      for (char& c : bytes) {
        const unsigned roll = generator() % 100;
        c = roll < 25   ? text[generator() % text.size()]
            : roll < 30 ? '\0'
                        : NearMiss(generator, text);
      }
      for (std::size_t i = 0; i + text.size() <= size && generator() % 3 == 0;
           i += 1 + generator() % 70) {
        bytes.replace(i, text.size(), text);
      }
      const Block block(bytes);
      const std::size_t from = generator() % (size - text.size() + 1);
      // Any last position, up to where the text last fits.
      const std::size_t last = from + generator() % (size - text.size() - from + 1);
      const std::size_t expected =
          std::string_view(bytes).substr(0, last + text.size()).find(text, from);
      const char* found = FindText(block.data() + from, block.data() + last, text);
      SCOPED_TRACE(text + ", round " + std::to_string(round));
      if (expected == std::string_view::npos) {
        EXPECT_EQ(found, nullptr);
      } else {
        EXPECT_EQ(found, block.data() + expected);
      }
    }
  }
}

TEST_P(ByteScanTest, FindsTheTextOrTheFirstNulOrCtrlZ) {
  std::mt19937 generator(13);
  for (const std::string& text : kTexts) {
    for (int round = 0; round < 400; ++round) {
      const std::size_t size = generator() % 300;
      std::string bytes(size, 'E');
      for (char& c : bytes) {
        const unsigned roll = generator() % 100;
        c = roll < 2    ? '\0'
            : roll < 3  ? kCtrlZ
            : roll < 20 ? text[generator() % text.size()]
                        : NearMiss(generator, text);
      }
      for (std::size_t i = 0; i < size && generator() % 4 == 0; i += 1 + generator() % 50) {
        bytes.replace(i, std::min(text.size(), size - i), text.substr(0, size - i));
      }
      if (size < text.size()) continue;
      const std::size_t from = generator() % (size / 2 + 1);
      // Occurrences are looked for up to any last position, NULs to the end.
      const std::size_t fits = size - text.size();
      const std::size_t last =
          from <= fits && generator() % 2 == 0 ? from + generator() % (fits - from + 1) : fits;
      SCOPED_TRACE(text + ", round " + std::to_string(round));
      ASSERT_EQ(Search(Block(bytes), from, last, text), Model(bytes, from, last, text));
    }
  }
}

// A block searched as the reader searches it: from just after each find on. The
// blocks are as dense with finds as they get, with NULs and Ctrl-Zs at every
// distance from an occurrence. Every find is the model's, and the bytes looked
// at are those passed over once, and for each search at most a few vector steps
// and texts more, as many finds as there are.
TEST_P(ByteScanTest, ABlockDenseWithFindsIsSearchedInOnePass) {
  struct Case {
    const char* what;
    std::string text;
    std::string bytes;
  };
  const auto repeated = [](std::string_view piece, std::size_t size) {
    std::string bytes;
    while (bytes.size() < size) bytes += piece;
    bytes.resize(size);
    return bytes;
  };
  constexpr std::size_t kSize = 256 * 1024;
  std::vector<Case> cases = {
      {"every byte", "-", std::string(kSize, '-')},
      {"every other byte", "-", repeated("-E", kSize)},
      {"every line of records", "-", repeated("JRCT 201-200 JERSEY CITY, NJ\r\n", kSize)},
      {"a tenth of the records", ", CA",
       repeated("JRCT 201-200 JERSEY CITY, NJ\r\nOKLD 510-200 OAKLAND, CA\r\n" +
                    repeated("BRGN 201-201 BERGEN, NJ\r\n", 8 * 25),
                kSize)},
      {"occurrences that overlap", "QQQ", std::string(kSize, 'Q')},
      {"candidates that are not occurrences", "QUARTZ HOLLOW",
       repeated("QUARTZ HOLLOX QUARTZ HOLLOW ", kSize)},
      {"no occurrence", "ZZZQQQ", repeated("JRCT 201-200 JERSEY CITY, NJ\r\n", kSize)},
      {"NULs and Ctrl-Zs only", "-", repeated(std::string("\0\x1a\0", 3), kSize)},
  };
  // NULs and Ctrl-Zs at every distance up to 80 from an occurrence, either side.
  std::string near;
  for (std::size_t distance = 0; near.size() < kSize; distance = (distance + 1) % 81) {
    std::string piece = std::string(80, 'E') + "QUERY" + std::string(80, 'E');
    piece[79 - std::min<std::size_t>(distance, 79)] = distance % 2 == 0 ? '\0' : kCtrlZ;
    piece[85 + std::min<std::size_t>(distance, 79)] = distance % 3 == 0 ? kCtrlZ : '\0';
    near += piece;
  }
  near.resize(kSize);
  cases.push_back({"NULs and Ctrl-Zs at every distance", "QUERY", near});
  cases.push_back({"NULs and Ctrl-Zs at every distance, a text of one byte", "Y", near});
  // Long runs of bytes of 128 and more (as in drawn boxes and accented letters),
  // among them the key's, the NUL's and the Ctrl-Z's with the top bit, each run
  // ended by an occurrence, a NUL or a Ctrl-Z, and the rarest byte far between.
  std::string high;
  for (int run = 0; high.size() < kSize; ++run) {
    for (int i = 0; i < 3000 + 500 * (run % 5); ++i) {
      high += static_cast<char>(0x80 | ((i * 37 + run) & 0x7F));
    }
    high += run % 3 == 0 ? std::string("QUERY") : run % 3 == 1 ? std::string(1, '\0') : "\x1a";
  }
  high.resize(kSize);
  cases.push_back({"runs of bytes of 128 and more", "QUERY", high});
  cases.push_back({"runs of bytes of 128 and more, a common key byte", "E", high});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Block block(c.bytes);
    const BlockModel model(c.bytes, c.text);
    const std::size_t last = kSize - c.text.size();
    std::size_t calls = 0;
    const std::uint64_t before = BytesLookedAt();
    for (std::size_t from = 0; from <= last;) {
      const ModelFind found = Search(block, from, last, c.text);
      ++calls;
      ASSERT_EQ(found, model.From(from, last)) << "from " << from;
      if (found.at == SIZE_MAX) break;
      from = found.at + 1;
    }
    const std::uint64_t looked = BytesLookedAt() - before;
    const std::uint64_t bound = 2 * kSize + calls * (2 * kScanSlack + 4 * c.text.size());
    EXPECT_LE(looked, bound) << calls << " searches";
    EXPECT_GE(looked, kSize) << "every byte is looked at";
  }

  // The same of the search for NULs and Ctrl-Zs alone, one after the other.
  const std::string specials = repeated(std::string("\0EE\x1a\0", 5), kSize);
  const std::uint64_t before = BytesLookedAt();
  std::size_t calls = 0;
  for (const char* from = specials.data(); from < specials.data() + kSize; ++from, ++calls) {
    from = FindNulOrEndOfText(from, specials.data() + kSize);
  }
  EXPECT_LE(BytesLookedAt() - before, kSize + calls * kScanSlack);
}

INSTANTIATE_TEST_SUITE_P(EveryPath, ByteScanTest,
                         ::testing::Values(ScanPath::kAvx2, ScanPath::kSse2, ScanPath::kSimd128,
                                           ScanPath::kPortable),
                         [](const ::testing::TestParamInfo<ScanPath>& info) {
                           return std::string(ScanPathName(info.param));
                         });

TEST(ScanPaths, EveryBuildCanScanPortablyAndTakesTheFastestPathItMay) {
  EXPECT_TRUE(CanScanWith(ScanPath::kPortable));
  EXPECT_TRUE(CanScanWith(DefaultScanPath()));
  EXPECT_EQ(ScanPathInUse(), DefaultScanPath());
#if defined(__x86_64__)
  EXPECT_TRUE(CanScanWith(ScanPath::kSse2));
#endif
#if defined(__wasm_simd128__)
  EXPECT_TRUE(CanScanWith(ScanPath::kSimd128));
  EXPECT_EQ(DefaultScanPath(), ScanPath::kSimd128);
#endif
  // A path the build cannot take is not taken.
  for (const ScanPath path :
       {ScanPath::kAvx2, ScanPath::kSse2, ScanPath::kSimd128, ScanPath::kPortable}) {
    UseScanPath(path);
    EXPECT_EQ(ScanPathInUse(), CanScanWith(path) ? path : ScanPath::kPortable);
  }
  UseScanPath(DefaultScanPath());
}

}  // namespace
}  // namespace vexa
