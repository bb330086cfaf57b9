// Input file 1's rules, over files in memory (tests/support/memory_files.h): the
// DOS line rules however the reads cut the bytes, the name rule, and what is
// refused. The platform's side of files (opening, waiting, interrupted reads) is
// tested in tests/host/posix_files_test.cpp.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "machine/file_names.h"
#include "machine/platform_link.h"
#include "machine/services.h"
#include "tests/support/endings.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/memory_files.h"

namespace vexa::test {
namespace {

using namespace std::string_literals;

// The reader's block (input_file.cpp): the cases around it cross a refill when
// the file is read as read(2) gives it; read in small pieces, every case does.
constexpr std::size_t kBufferBytes = 256 * 1024;

struct LineCase {
  std::string what;
  std::string bytes;
  std::vector<std::string> lines;
};

std::vector<LineCase> LineCases() {
  const std::string fill(kBufferBytes - 1, 'a');  // leaves one byte of the first buffer
  const std::string longLine(2 * kBufferBytes + 12345, 'x');
  std::vector<LineCase> cases = {
      {"CR LF ends lines", "abc\r\ndef\r\n", {"abc", "def"}},
      {"CR alone ends lines", "abc\rdef\r", {"abc", "def"}},
      {"LF-only line ends read as one line", "abc\ndef\n", {"abc\ndef\n"}},
      {"a CR right after an LF of the line stays", "a\n\rb\r", {"a\n\rb"}},
      {"the CR after that one ends the line", "a\n\r\rb", {"a\n\r", "b"}},
      {"a CR after a skipped LF ends an empty line", "a\r\n\rb", {"a", "", "b"}},
      {"an LF after a skipped LF stays", "a\r\n\nb\r\n", {"a", "\nb"}},
      {"NUL bytes are dropped, even between CR and LF", "a\0b\r\0\nc\0"s, {"ab", "c"}},
      {"a file of NULs only has no lines", "\0\0\0"s, {}},
      {"Ctrl-Z ends the file",
       "abc\r\nde\x1a"
       "fg\r\nhi\r\n",
       {"abc", "de"}},
      {"Ctrl-Z right after a CR", "abc\r\x1a\n", {"abc"}},
      {"a file that is only a Ctrl-Z", "\x1a", {}},
      {"an unterminated last line is delivered", "abc\r\ndef", {"abc", "def"}},
      {"an empty file", "", {}},
      {"one CR LF is one empty line", "\r\n", {""}},
      {"empty lines", "abc\r\n\r\n\r\r", {"abc", "", "", ""}},
      {"other control and high bytes are kept", "\t\x01\xb3\xdb\xff\r\n", {"\t\x01\xb3\xdb\xff"}},
      {"a line longer than the buffer", longLine + "\r\nnext", {longLine, "next"}},
      {"an LF-only file longer than the buffer",
       longLine + "\n" + longLine,
       {longLine + "\n" + longLine}},
      {"CR LF split by a refill", fill + "\r\nb", {fill, "b"}},
      {"a CR alone as the last byte of a buffer", fill + "\rb\r\n", {fill, "b"}},
      {"LF CR split by a refill stays", fill + "\n\rb\r", {fill + "\n\rb"}},
      {"a NUL between CR and LF at a refill", fill + "\r\0\nb"s, {fill, "b"}},
      {"Ctrl-Z in the first buffer ends the file", "abc\x1a" + fill + "\r\nd", {"abc"}},
      {"Ctrl-Z in the second buffer", fill + "bc\r\nd\x1a\r\ne", {fill + "bc", "d"}},
  };
  // A CR LF at every position around the end of the first buffer.
  for (std::size_t length = kBufferBytes - 3; length <= kBufferBytes + 1; ++length) {
    cases.push_back({"CR LF after " + std::to_string(length) + " bytes",
                     std::string(length, 'c') + "\r\nlast\r\n",
                     {std::string(length, 'c'), "last"}});
  }
  return cases;
}

// Short lines shown whole, long ones by length, so a failure stays readable.
std::string Shown(const std::vector<std::string>& lines) {
  std::string shown;
  for (const std::string& line : lines) {
    shown += '[';
    shown += line.size() <= 40 ? line : std::to_string(line.size()) + " bytes";
    shown += "] ";
  }
  return shown;
}

// The reads of a file cut its bytes into pieces of at most this size (0: as the
// reader asks).
constexpr std::size_t kPieceSizes[] = {0, 1, 2, 3, 4093};

class InputFileTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    folder_ = InstallMemoryFiles();
  }

  void Put(const std::string& name, std::string bytes, std::size_t pieceSize = 0,
           FileKind kind = FileKind::kRegular) {
    folder_->files[name] =
        MemoryFile{.bytes = std::move(bytes), .kind = kind, .pieceSize = pieceSize};
  }

  std::shared_ptr<MemoryFolder> folder_;
};

TEST_F(InputFileTest, ReadsTheLinesOfEveryKindOfFile) {
  for (const LineCase& lineCase : LineCases()) {
    SCOPED_TRACE(lineCase.what);
    for (const std::size_t pieceSize : kPieceSizes) {
      // The long cases a byte at a time would take long for nothing new.
      if (pieceSize == 1 && lineCase.bytes.size() > 1000) continue;
      for (const FileKind kind : {FileKind::kRegular, FileKind::kStream}) {
        SCOPED_TRACE("reads of at most " + std::to_string(pieceSize) +
                     (kind == FileKind::kRegular ? " bytes, a regular file" : " bytes, a pipe"));
        Put("lum.dat", lineCase.bytes, pieceSize, kind);
        OpenInputFile("lum.dat");
        std::vector<std::string> lines;
        while (!EndOfFile()) {
          ASSERT_FALSE(EndOfFile()) << "asking twice changes nothing";
          lines.emplace_back(ReadFileLine());
          ASSERT_LE(lines.size(), lineCase.lines.size() + 1);
        }
        EXPECT_EQ(lines, lineCase.lines) << Shown(lines);
        EXPECT_EQ(RefusalOf([] { ReadFileLine(); }), "cannot read lum.dat: already at its end");
        CloseFile();
      }
    }
  }
}

TEST_F(InputFileTest, AFailedReadIsRefusedNamingTheFileAfterTheLinesBeforeIt) {
  const std::string first(kBufferBytes - 10, 'a');
  folder_->files["lum.dat"] = MemoryFile{.bytes = first + "\r\nsecond\r\nthird\r\n",
                                         .failFrom = static_cast<std::int64_t>(kBufferBytes + 3)};
  OpenInputFile("lum.dat");
  EXPECT_EQ(ReadFileLine(), first);
  EXPECT_EQ(ReadFileLine(), "second") << "it ends in the first block";
  EXPECT_EQ(RefusalOf([] { ReadFileLine(); }), "cannot read lum.dat: Input/output error");
}

TEST_F(InputFileTest, OpeningAgainStartsFromTheTopAndClosesTheFileBefore) {
  Put("lum.dat", "one\r\ntwo\r\n");
  Put("other.dat", "other\r\n");
  OpenInputFile("lum.dat");
  EXPECT_EQ(ReadFileLine(), "one");
  OpenInputFile("lum.dat");
  EXPECT_EQ(ReadFileLine(), "one");
  OpenInputFile("other.dat");
  EXPECT_EQ(ReadFileLine(), "other");
  EXPECT_TRUE(EndOfFile());
}

TEST_F(InputFileTest, WithNoFileOpenNothingCanBeRead) {
  CloseFile();  // nothing open: does nothing
  EXPECT_TRUE(EndOfFile());
  EXPECT_EQ(RefusalOf([] { ReadFileLine(); }), "cannot read a line: no input file is open");
  Put("lum.dat", "abc\r\n");
  OpenInputFile("lum.dat");
  CloseFile();
  CloseFile();
  EXPECT_TRUE(EndOfFile());
  EXPECT_EQ(RefusalOf([] { ReadFileLine(); }), "cannot read a line: no input file is open");
  // A platform installing its files closes the one open.
  OpenInputFile("lum.dat");
  InstallMemoryFiles();
  EXPECT_TRUE(EndOfFile());
}

TEST_F(InputFileTest, FindsTheOneFileWhoseNameDiffersOnlyInCase) {
  Put("LUM.DAT", "FROM A DOS DISK\r\n");
  OpenInputFile("lum.dat");
  EXPECT_EQ(ReadFileLine(), "FROM A DOS DISK");

  Put("lum.dat", "exact name\r\n");  // an exact match wins over the others
  OpenInputFile("lum.dat");
  EXPECT_EQ(ReadFileLine(), "exact name");
}

TEST_F(InputFileTest, RefusesWhatCannotBeOpened) {
  struct Case {
    std::string what;
    std::vector<std::string> names;  // the files there are
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"missing", {}, "cannot open lum.dat: No such file or directory"},
      {"several files of other cases",
       {"Lum.Dat", "LUM.DAT"},
       "cannot open lum.dat: several files match it (LUM.DAT, Lum.Dat)"},
      {"only a longer name", {"lum.dat.bak"}, "cannot open lum.dat: No such file or directory"},
  };
  for (const Case& refusalCase : cases) {
    SCOPED_TRACE(refusalCase.what);
    folder_->files.clear();
    Put("previous.dat", "previous\r\n");
    OpenInputFile("previous.dat");
    for (const std::string& name : refusalCase.names) Put(name, "");
    EXPECT_EQ(RefusalOf([] { OpenInputFile("lum.dat"); }), refusalCase.refusal);
    EXPECT_TRUE(EndOfFile()) << "the file open before is closed";
  }
  InstallFileSystem(nullptr);
  EXPECT_EQ(RefusalOf([] { OpenInputFile("lum.dat"); }),
            "cannot open lum.dat: no file system is set up");
}

TEST(FileNameRule, MatchesNamesThatDifferOnlyInTheCaseOfAsciiLetters) {
  struct Case {
    std::vector<std::string> names;
    std::string name;
    std::vector<std::string> matches;
  };
  const std::vector<Case> cases = {
      {{"LUM.DAT", "lum.dat", "Lum.dat", "other"}, "lUm.DaT", {"LUM.DAT", "Lum.dat", "lum.dat"}},
      {{"LUM.DAT"}, "lum.dat ", {}},
      {{"lum.dat.bak", "lum.da"}, "lum.dat", {}},
      // Only letters have a case: these differ by the same bit as letters do.
      {{"[1]@^", "{1}`~"}, "[1]@^", {"[1]@^"}},
      {{"\xc4.DAT"}, "\xe4.DAT", {}},
      {{"1.TXT"}, "1.txt", {"1.TXT"}},
      {{}, "lum.dat", {}},
  };
  for (const Case& ruleCase : cases) {
    SCOPED_TRACE(ruleCase.name);
    EXPECT_EQ(NamesMatchingIgnoringCase(ruleCase.names, ruleCase.name), ruleCase.matches);
  }
}

}  // namespace
}  // namespace vexa::test
