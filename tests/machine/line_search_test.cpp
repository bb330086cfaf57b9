// FindLine and ReadLinePiece against a plain model of the line rules and of the
// first occurrence (tests/support/line_model.h), over files in memory: every file
// read whole and in pieces of every size, as a regular file and as a pipe; lines
// that cross blocks, lines longer than the buffer (read again from the file, or
// kept from a pipe), NULs, Ctrl-Z, line feeds and empty lines in any mix, and
// texts of every kind; on every path the block scans can take here. However many
// lines hold the text, the search looks at each byte a bounded number of times.
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "machine/byte_scan.h"
#include "machine/platform_link.h"
#include "machine/services.h"
#include "tests/support/endings.h"
#include "tests/support/line_model.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/memory_files.h"
#include "tests/support/scan_paths.h"

namespace vexa::test {
namespace {

using namespace std::string_literals;

using Found = FoundLine;

// Every line FindLine finds, read whole with ReadLinePiece; every `skipEvery`th
// line is left after its first piece, so the next FindLine skips its rest.
std::vector<Found> FoundLines(std::string_view text, int skipEvery = 0) {
  std::vector<Found> found;
  std::size_t position = 0;
  int count = 0;
  while (FindLine(text, position)) {
    std::string line;
    for (std::string_view piece; !(piece = ReadLinePiece()).empty();) {
      line.append(piece);
      if (skipEvery > 0 && count % skipEvery == 0) break;
    }
    // Of a line left after its first piece only the position counts.
    const bool left = skipEvery > 0 && count % skipEvery == 0;
    found.push_back({position, left ? "(left)" : line});
    ++count;
  }
  EXPECT_TRUE(EndOfFile());
  return found;
}

// The reads of a file cut its bytes into pieces of at most this size (0: as the
// reader asks).
constexpr std::size_t kPieceSizes[] = {0, 1, 2, 3, 4093};

class LineSearchTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    folder_ = InstallMemoryFiles();
  }

  void Put(const std::string& bytes, std::size_t pieceSize, FileKind kind = FileKind::kRegular) {
    folder_->files["lum.dat"] = MemoryFile{.bytes = bytes, .kind = kind, .pieceSize = pieceSize};
  }

  // FindLine over `bytes` for `text` gives what the model gives, read every way
  // (or only as the reader asks), as a regular file and as a pipe.
  void ExpectFoundAsTheModel(const std::string& bytes, const std::string& text,
                             bool everyWay = true) {
    const std::vector<Found> expected = ModelFound(bytes, text);
    for (const ScanPath path : ScanPathsHere()) {
      SCOPED_TRACE(ScanPathName(path));
      UseScanPath(path);
      for (const std::size_t pieceSize : kPieceSizes) {
        if (!everyWay && pieceSize != 0) continue;
        for (const FileKind kind : {FileKind::kRegular, FileKind::kStream}) {
          SCOPED_TRACE("reads of at most " + std::to_string(pieceSize) +
                       (kind == FileKind::kRegular ? " bytes, a regular file" : " bytes, a pipe"));
          Put(bytes, pieceSize, kind);
          folder_->readsAt = 0;
          OpenInputFile("lum.dat");
          ASSERT_EQ(FoundLines(text), expected);
          // Lines left after their first piece are skipped to their end.
          OpenInputFile("lum.dat");
          const std::vector<Found> found = FoundLines(text, 2);
          ASSERT_EQ(found.size(), expected.size());
          for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].position, expected[i].position);
            if (i % 2 != 0) {
              EXPECT_EQ(found[i].line, expected[i].line);
            }
          }
          if (kind == FileKind::kStream) {
            EXPECT_EQ(folder_->readsAt, 0) << "a pipe is read once";
          }
        }
      }
    }
    UseScanPath(DefaultScanPath());
  }

  std::shared_ptr<MemoryFolder> folder_;
};

TEST_F(LineSearchTest, FindsWhatTheLineRulesAndTheFirstOccurrenceSay) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"CR LF records", "JRCT 201-200 JERSEY CITY, NJ\r\nBRGN 201-201 BERGEN, NJ\r\n"},
      {"the text at the start, middle and end", "X12\r\n1X2\r\n12X\r\nXX\r\n"},
      {"empty lines", "\r\n\r\nAX\r\n\r\r\n\r\nXA"},
      {"LF only: one line", "AX\nBX\nCX\n"},
      {"a CR after a line feed stays", "A\n\rX\rB\rX\n\r\rX"},
      {"CR LF chains", "\r\n\r\n\r\nX\r\n\n\r\n\rX\n\r\n"},
      {"NUL inside the text", "A\0X\0Y1\r\nXY2\r\n\0\0\r\0\nXY\0"s},
      {"Ctrl-Z ends the file",
       "AXY\r\nBXY\x1a"
       "CXY\r\n"},
      {"no end on the last line", "AX\r\nBX"},
      {"a line feed and a CR first in the file", "\n\rX\rY\r\n\n\rX"},
      {"NULs between a line end and a line feed of the next line", "*\0\0\0\r\n\0\0\nX\0"s},
      {"nothing", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& text :
         std::vector<std::string>{"X", "XY", "X\r", "\nX", "A\n\r", "", "\0X"s, "1X2", "Z"}) {
      SCOPED_TRACE("text \"" + text + "\"");
      ExpectFoundAsTheModel(c.bytes, text);
    }
  }
}

TEST_F(LineSearchTest, RandomFilesOfEveryShape) {
  std::mt19937 generator(5551234);
  const std::string alphabet = "XXYYAAB  \r\r\n\n\0"s;
  for (int file = 0; file < 300; ++file) {
    std::string bytes;
    const std::size_t size = generator() % 200;
    for (std::size_t i = 0; i < size; ++i) {
      const unsigned roll = generator() % 200;
      bytes += roll == 0 ? '\x1a' : alphabet[roll % alphabet.size()];
    }
    SCOPED_TRACE("file " + std::to_string(file));
    for (const std::string text : {"X", "XY", "YX A", "X\nX", "\r"}) {
      ExpectFoundAsTheModel(bytes, text);
    }
  }
}

// Records as the sample has them, with lines longer than the buffer among them:
// their first occurrence early, late (after the line's start has left the
// buffer: the line is read again), or not at all.
std::string LongLinesFile(bool withNuls) {
  std::string bytes;
  auto record = [&](std::size_t length, std::size_t hitAt) {
    std::string line(length, 'r');
    for (std::size_t i = 7; i < length; i += 13) line[i] = ' ';
    if (hitAt < length) line.replace(hitAt, 5, "QUERY");
    if (withNuls) {
      for (std::size_t i = 3; i < line.size(); i += 997) line.insert(i, 1, '\0');
    }
    bytes += line + "\r\n";
  };
  record(40, 10);
  record(700000, 5);       // found early: streamed as it is read
  record(900000, 850000);  // found late: read again
  record(300000, 999999);  // not found
  record(70000, 69990);    // just longer than what is moved along
  record(65000, 64000);
  record(30, 2);
  bytes += std::string(100000, '\0') + "QUERY AFTER NULS";
  return bytes;
}

TEST_F(LineSearchTest, LinesLongerThanTheBufferAreReadAgainOrStreamed) {
  for (const bool withNuls : {false, true}) {
    SCOPED_TRACE(withNuls ? "with NULs" : "without NULs");
    const std::string bytes = LongLinesFile(withNuls);
    ExpectFoundAsTheModel(bytes, "QUERY", /*everyWay=*/false);
    ExpectFoundAsTheModel(bytes, "Q", /*everyWay=*/false);
    for (const FileKind kind : {FileKind::kRegular, FileKind::kStream}) {
      folder_->readsAt = 0;
      Put(bytes, 4093, kind);
      OpenInputFile("lum.dat");
      EXPECT_EQ(FoundLines("QUERY"), ModelFound(bytes, "QUERY"));
      if (kind == FileKind::kRegular) {
        EXPECT_GT(folder_->readsAt, 0) << "a line was read again";
      }
    }
  }
}

TEST_F(LineSearchTest, ALongChainOfLineFeedsAndCarriageReturnsIsLookedAtOnce) {
  // Every carriage return of the chain stays in its line, as its line feed does;
  // which one ends a line is decided once for the chain, not once for each of
  // them (a search that went back through the chain for each would not end).
  std::string chain;
  for (int i = 0; i < 300000; ++i) chain += "\n\r";
  for (const std::string& bytes :
       {"A" + chain + "X\r\nB" + chain + "\r\n", "\r" + chain + "X" + chain + "X\r\nX"}) {
    ExpectFoundAsTheModel(bytes, "X", /*everyWay=*/false);
  }
}

TEST_F(LineSearchTest, ALimitGivesTheFirstBytesOfEachLine) {
  // Lines longer than the limit, than the head of a line kept, and than the
  // buffer, found early and late, as a file read again and as a pipe.
  const std::string bytes = LongLinesFile(/*withNuls=*/true) + "\r\nshort QUERY\r\n";
  for (const std::size_t limit : {std::size_t{0}, std::size_t{105}, std::size_t{5000}}) {
    for (const FileKind kind : {FileKind::kRegular, FileKind::kStream}) {
      SCOPED_TRACE("limit " + std::to_string(limit) +
                   (kind == FileKind::kRegular ? ", a regular file" : ", a pipe"));
      Put(bytes, 0, kind);
      OpenInputFile("lum.dat");
      LimitFoundLines(limit);
      std::vector<Found> expected = ModelFound(bytes, "QUERY");
      for (Found& line : expected) line.line.resize(std::min(line.line.size(), limit));
      EXPECT_EQ(FoundLines("QUERY"), expected);
      // Opened again, the lines are whole.
      OpenInputFile("lum.dat");
      EXPECT_EQ(FoundLines("QUERY"), ModelFound(bytes, "QUERY"));
    }
  }
}

TEST_F(LineSearchTest, ATextWithLineFeedsIsSearchedInTheBlocksNotInLinesHeldWhole) {
  // One line of 3 MiB (line feeds only), its text at its end: the line is read
  // again from the file to be given, as no more than its head was kept.
  std::string line;
  while (line.size() < 3 * 1024 * 1024) line += "JRCT 201-200 JERSEY CITY, NJ\n";
  const std::string bytes = line + "\nQ\nUERY\n\r\r";
  for (const std::string text : {"\nQ\nU", "\n\r", "Y\n\r"}) {
    SCOPED_TRACE("text of " + std::to_string(text.size()) + " bytes");
    folder_->readsAt = 0;
    Put(bytes, 0);
    OpenInputFile("lum.dat");
    EXPECT_EQ(FoundLines(text), ModelFound(bytes, text));
    EXPECT_GT(folder_->readsAt, 0) << "the line was read again";
  }
}

TEST_F(LineSearchTest, FindsATextThatRunsAcrossTwoReadsOfALongLine) {
  // Each line is longer than what is moved along from block to block; its one
  // occurrence of the text begins 1 to 4 bytes before the end of a read.
  constexpr std::size_t kRead = 4093;
  const std::string text = "QUERY";
  std::string bytes;
  for (std::size_t j = 1; j <= 4; ++j) {
    const std::size_t start = bytes.size();
    const std::size_t boundary = (start + 66000 + kRead) / kRead * kRead;
    std::string line(70000, 'r');
    line.replace(boundary - j - start, text.size(), text);
    bytes += line + "\r\n";
  }
  Put(bytes, kRead);
  OpenInputFile("lum.dat");
  const std::vector<Found> expected = ModelFound(bytes, text);
  ASSERT_EQ(expected.size(), 4u);
  EXPECT_EQ(FoundLines(text), expected);
}

// What the block scans look at in a search of a whole file: its bytes twice (the
// search for the text, NULs and Ctrl-Zs in one pass, and the look for NULs ahead
// of a line's start), and at each find up to a vector step past it and a text's
// length more.
TEST_F(LineSearchTest, TheSearchLooksAtEachByteABoundedNumberOfTimes) {
  std::string records;
  std::string padded;  // each record padded with NULs, as fixed-width records are
  for (int record = 0; records.size() < 4 * 1024 * 1024; ++record) {
    const std::string line =
        (record % 10 == 0 ? "OKLD 510-200 OAKLAND, CA"
                          : "JRCT 201-" + std::to_string(200 + record % 800) + " JERSEY CITY, NJ") +
        "\r\n";
    records += line;
    padded += line + std::string(64 - line.size(), '\0');
  }
  struct Case {
    const char* what;
    const std::string& bytes;
    std::string text;
    std::size_t lines;  // that hold the text
  };
  const std::size_t lines = ModelFound(records, "-").size();
  const Case cases[] = {
      {"every line", records, "-", lines},
      {"a tenth of the lines", records, ", CA", lines / 10},
      {"no line", records, "ZZZQQQ", 0},
      {"every line, NULs between", padded, "-", lines},
  };
  for (const ScanPath path : ScanPathsHere()) {
    SCOPED_TRACE(ScanPathName(path));
    UseScanPath(path);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      Put(c.bytes, 0);  // read in order: every scan is on this thread
      OpenInputFile("lum.dat");
      const std::uint64_t before = BytesLookedAt();
      std::size_t position = 0;
      std::size_t found = 0;
      while (FindLine(c.text, position)) ++found;
      const std::uint64_t looked = BytesLookedAt() - before;
      EXPECT_GE(found, c.lines);
      EXPECT_LE(found, c.lines + 1);
      EXPECT_LE(looked, 2 * c.bytes.size() + found * 2 * kScanSlack);
    }
  }
  UseScanPath(DefaultScanPath());
}

// Files of several blocks for the reading through a mapping: records with no
// occurrence in most blocks, and around the blocks' edges what passing over a
// block must carry as reading it would.
constexpr std::size_t kBlock = 256 * 1024;

std::string Records(std::size_t size) {
  std::string bytes;
  for (int record = 0; bytes.size() < size; ++record) {
    bytes += "JRCT 201-" + std::to_string(200 + record % 800) + " JERSEY CITY, NJ" +
             std::string(static_cast<std::size_t>(record % 7), 'a') + "\r\n";
  }
  bytes.resize(size);
  return bytes;
}

struct MappedShape {
  const char* what;
  std::string bytes;
};

std::vector<MappedShape> MappedShapes() {
  std::vector<MappedShape> shapes;
  {
    // Occurrences that run over a block's edge, begin at its first byte, end at
    // its last, and one in the file's last bytes.
    std::string bytes = Records(12 * kBlock + 500);
    bytes.replace(3 * kBlock - 2, 5, "QUERY");
    bytes.replace(5 * kBlock, 5, "QUERY");
    bytes.replace(7 * kBlock - 5, 5, "QUERY");
    bytes.replace(bytes.size() - 7, 5, "QUERY");
    shapes.push_back({"occurrences at the blocks' edges", bytes});
  }
  {
    // A line's CR as a block's last byte and its LF as the next one's first, a CR
    // LF chain over an edge, and a NUL as a block's first byte after a line end.
    std::string bytes = Records(12 * kBlock);
    bytes.replace(2 * kBlock - 3, 5, "QQ\r\nJ");
    bytes.replace(4 * kBlock - 4, 8, "\r\n\r\n\r\nQR");
    bytes.replace(6 * kBlock - 2, 3, "\r\n\n");
    bytes.replace(8 * kBlock - 1, 2, "\r\0"s);
    // A line's CR as a block's last byte, the LF skipped after it and an empty
    // line first in the next block, then a line as long as the rest.
    bytes.replace(9 * kBlock - 1, 3, "\r\n\r");
    bytes.replace(9 * kBlock + 2, kBlock + 98, kBlock + 98, 'r');
    bytes[10 * kBlock + 50] = 'Q';
    shapes.push_back({"line ends at the blocks' edges", bytes + "Q"});
  }
  {
    // A NUL and a Ctrl-Z in blocks that would be passed over, with occurrences
    // after them: one runs over the NUL, none is found after the Ctrl-Z.
    std::string bytes = Records(12 * kBlock);
    bytes.replace(4 * kBlock + 100, 7, "QU\0ERY\0"s);
    bytes.replace(6 * kBlock + 3000, 1, 1, '\0');
    bytes.replace(6 * kBlock + 9000, 5, "QUERY");
    // A line carried into a block with no occurrence whose bytes before it held
    // a NUL: what is carried is not what lies before that block in the file.
    bytes.replace(7 * kBlock - 100, kBlock + 300, kBlock + 300, 'r');
    bytes[7 * kBlock - 50] = '\0';
    bytes.replace(8 * kBlock + 100, 5, "QUERY");
    bytes[9 * kBlock + 7] = '\x1a';
    bytes.replace(10 * kBlock, 5, "QUERY");
    shapes.push_back({"a NUL and a Ctrl-Z", bytes});
  }
  {
    // Lines longer than what is carried, over blocks that hold no occurrence:
    // found late (read again from the file), found early, not found, and one
    // that ends exactly at a block's end.
    std::string bytes = Records(kBlock + 1000);
    const auto longLine = [&](std::size_t length, std::size_t hitAt) {
      std::string line(length, 'r');
      for (std::size_t i = 7; i < length; i += 13) line[i] = i % 2 == 0 ? ' ' : '\n';
      if (hitAt < length) line.replace(hitAt, 5, "QUERY");
      bytes += line + "\r\n";
    };
    longLine(900000, 880000);
    longLine(600000, 20);
    longLine(700000, kNowhere);
    longLine((bytes.size() + 300000) / kBlock * kBlock - 1 - bytes.size(), 70000);
    bytes += Records(3 * kBlock) + "QUERY";
    shapes.push_back({"long lines over the blocks", bytes});
  }
  {
    // LF-only line ends: one line of 3 MiB, its occurrence at its end.
    std::string bytes = Records(12 * kBlock);
    for (char& c : bytes) {
      if (c == '\r') c = ' ';
    }
    shapes.push_back({"one line of 3 MiB", bytes + "QUERY\r\nnext"});
  }
  shapes.push_back({"a whole number of blocks", Records(8 * kBlock - 5) + "QUERY"});
  shapes.push_back({"one block", Records(kBlock - 6) + "QUERY\n"});
  shapes.push_back({"no bytes", ""});
  return shapes;
}

// A reading that takes turns: each line found is read in pieces (every third
// left after its first), then the next line read whole.
std::vector<Found> FoundAndReadInTurns(const std::string& text) {
  std::vector<Found> seen;
  std::size_t position = 0;
  while (FindLine(text, position)) {
    std::string line;
    const bool left = seen.size() % 3 == 2;
    for (std::string_view piece; !(piece = ReadLinePiece()).empty();) {
      line.append(piece);
      if (left) break;
    }
    seen.push_back({position, left ? "(left)" : line});
    if (EndOfFile()) break;
    seen.push_back({0, std::string(ReadFileLine())});
  }
  EXPECT_TRUE(EndOfFile());
  return seen;
}

TEST_F(LineSearchTest, AMappedFileGivesWhatReadingItGives) {
  const std::vector<std::string> texts = {"QUERY", "Q", "\nJRCT 201-2", "Y\r\nQ", "\r\nQ", "NJ"};
  for (const MappedShape& shape : MappedShapes()) {
    SCOPED_TRACE(shape.what);
    for (const std::string& text : texts) {
      SCOPED_TRACE("text \"" + text + "\"");
      const std::vector<Found> expected = ModelFound(shape.bytes, text);
      folder_->files["lum.dat"] = MemoryFile{.bytes = shape.bytes};
      folder_->reads = folder_->readsAt = 0;
      OpenInputFile("lum.dat");
      ASSERT_EQ(FoundLines(text), expected);
      const int reads = folder_->reads + folder_->readsAt;
      OpenInputFile("lum.dat");
      const std::vector<Found> inTurns = FoundAndReadInTurns(text);
      // Mapped: on every path the scans take here, and where the source says
      // that its mapping does not pay (tried again only later).
      for (const ScanPath path : ScanPathsHere()) {
        SCOPED_TRACE(ScanPathName(path));
        UseScanPath(path);
        for (const bool pays : {true, false}) {
          SCOPED_TRACE(pays ? "mapped" : "mapped, not paying");
          folder_->files["lum.dat"] =
              MemoryFile{.bytes = shape.bytes, .mapped = true, .mappingPays = pays};
          folder_->reads = folder_->readsAt = folder_->passes = 0;
          OpenInputFile("lum.dat");
          ASSERT_EQ(FoundLines(text), expected);
          if (shape.bytes.size() > 6 * kBlock && text == "QUERY") {
            EXPECT_GT(folder_->passes, 0) << "blocks were passed over in the mapping";
            EXPECT_LT(folder_->reads + folder_->readsAt, reads) << "fewer blocks were read";
          }
          OpenInputFile("lum.dat");
          EXPECT_EQ(FoundAndReadInTurns(text), inTurns);
        }
      }
      UseScanPath(DefaultScanPath());
    }
  }
}

TEST_F(LineSearchTest, ReadFileLineAndFindLineTakeTurns) {
  Put("A1\r\nB2 X\r\nC3\r\nD4 X\r\nE5\r\n", 0);
  OpenInputFile("lum.dat");
  EXPECT_EQ(ReadFileLine(), "A1");
  std::size_t position = 0;
  ASSERT_TRUE(FindLine("X", position));
  EXPECT_EQ(position, 4u);
  EXPECT_EQ(ReadFileLine(), "C3") << "the rest of the found line is skipped";
  ASSERT_TRUE(FindLine("X", position));
  EXPECT_EQ(ReadLinePiece(), "D4 X");
  EXPECT_EQ(ReadLinePiece(), "");
  EXPECT_FALSE(EndOfFile());
  EXPECT_FALSE(FindLine("X", position));
  EXPECT_TRUE(EndOfFile());
  EXPECT_EQ(ReadLinePiece(), "") << "nothing found, nothing to read";
}

TEST_F(LineSearchTest, RefusesWithoutAFileAndAFailedRead) {
  std::size_t position = 0;
  EXPECT_EQ(RefusalOf([&] { FindLine("X", position); }), "cannot search: no input file is open");
  folder_->files["lum.dat"] =
      MemoryFile{.bytes = std::string(300000, 'a') + "X", .failFrom = 299999};
  OpenInputFile("lum.dat");
  EXPECT_EQ(RefusalOf([&] { FindLine("X", position); }), "cannot read lum.dat: Input/output error");
}

}  // namespace
}  // namespace vexa::test
