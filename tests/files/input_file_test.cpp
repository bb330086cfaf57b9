#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "machine/services.h"
#include "tests/files/files_fixture.h"

namespace vexa::test {
namespace {

using namespace std::string_literals;

// The reader's buffer size (input_file.cpp): the cases around it cross a refill.
constexpr std::size_t kBufferBytes = 64 * 1024;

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

class InputFileTest : public FilesTest {};

TEST_F(InputFileTest, ReadsTheLinesOfEveryKindOfFile) {
  for (const LineCase& lineCase : LineCases()) {
    SCOPED_TRACE(lineCase.what);
    WriteFile("lum.dat", lineCase.bytes);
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

TEST_F(InputFileTest, OpeningAgainStartsFromTheTopAndClosesTheFileBefore) {
  WriteFile("lum.dat", "one\r\ntwo\r\n");
  WriteFile("other.dat", "other\r\n");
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
  WriteFile("lum.dat", "abc\r\n");
  OpenInputFile("lum.dat");
  CloseFile();
  CloseFile();
  EXPECT_TRUE(EndOfFile());
  EXPECT_EQ(RefusalOf([] { ReadFileLine(); }), "cannot read a line: no input file is open");
}

TEST_F(InputFileTest, FindsTheOneFileWhoseNameDiffersOnlyInCase) {
  WriteFile("LUM.DAT", "FROM A DOS DISK\r\n");
  OpenInputFile("lum.dat");
  EXPECT_EQ(ReadFileLine(), "FROM A DOS DISK");

  WriteFile("lum.dat", "exact name\r\n");  // an exact match wins over the others
  OpenInputFile("lum.dat");
  EXPECT_EQ(ReadFileLine(), "exact name");
}

TEST_F(InputFileTest, RefusesWhatCannotBeOpened) {
  struct Case {
    std::string what;
    std::function<void()> prepare;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"missing", [] {}, "cannot open lum.dat: No such file or directory"},
      {"a directory", [] { mkdir("lum.dat", 0755); }, "cannot open lum.dat: Is a directory"},
      {"a directory of another case", [] { mkdir("Lum.Dat", 0755); },
       "cannot open lum.dat: Is a directory"},
      {"several files of other cases",
       [this] {
         WriteFile("Lum.Dat", "");
         WriteFile("LUM.DAT", "");
       },
       "cannot open lum.dat: several files match it (LUM.DAT, Lum.Dat)"},
      {"only a longer name", [this] { WriteFile("lum.dat.bak", ""); },
       "cannot open lum.dat: No such file or directory"},
  };
  for (const Case& refusalCase : cases) {
    SCOPED_TRACE(refusalCase.what);
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      std::filesystem::remove_all(entry.path());
    }
    WriteFile("previous.dat", "previous\r\n");
    OpenInputFile("previous.dat");
    refusalCase.prepare();
    EXPECT_EQ(RefusalOf([] { OpenInputFile("lum.dat"); }), refusalCase.refusal);
    EXPECT_TRUE(EndOfFile()) << "the file open before is closed";
  }
}

TEST_F(InputFileTest, RefusesAnUnreadableFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  WriteFile("lum.dat", "secret\r\n");
  chmod("lum.dat", 0);
  EXPECT_EQ(RefusalOf([] { OpenInputFile("lum.dat"); }), "cannot open lum.dat: Permission denied");
}

TEST_F(InputFileTest, RefusesAFailedRead) {
  // Reading this process's memory at address 0, which is never mapped, fails.
  OpenInputFile("/proc/self/mem");
  EXPECT_EQ(RefusalOf([] { EndOfFile(); }), "cannot read /proc/self/mem: Input/output error");
}

}  // namespace
}  // namespace vexa::test
