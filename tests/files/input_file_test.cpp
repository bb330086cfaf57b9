/*
 * Checks how the input file reader opens files, splits them into lines and refuses bad input. A
 * table of byte strings with their expected lines is written to disk and read back under different
 * read sizes and interruptions, and the lines must come out the same each time. The other tests
 * cover failing reads, endless files and FIFOs, reopening, name matching and refusals. The reader
 * works on one current file, so a second open replaces the first, and EndOfFile is asked before
 * each ReadFileLine because a read at the end is refused. The replacement read calls share
 * file-level counters and limits that a test sets before it opens its file.
 */
#include "machine/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "machine/services.h"
#include "tests/files/files_fixture.h"
#include "tests/support/scenario.h"

namespace vexa::test {
namespace {

using namespace std::string_literals;

// The reader's block (input_file.cpp): the cases around it cross a refill when
// the file is read as read(2) gives it; read in small pieces, every case does.
constexpr std::size_t kBufferBytes = 256 * 1024;

// One file's bytes and the lines the reader must give for them, without the CR or CR LF that ended
// each.
struct LineCase {
  std::string what;
  std::string bytes;
  std::vector<std::string> lines;
};

// Builds the table afresh on each call. `fill` is 262143 bytes long, so in fill + CR LF the CR is
// the last byte of the first block and the LF the first byte of the second; whatever the reader
// remembers about a CR must survive the refill.
std::vector<LineCase> LineCases() {
  const std::string fill(kBufferBytes - 1, 'a');  // leaves one byte of the first buffer
  // 536633 bytes, so one line spans three blocks and has to be put together across two refills.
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
    // Lengths run from 262141 to 262145. At 262142 the LF is the last byte of the first block, at
    // 262143 the pair is split between blocks, and at 262144 the CR opens the second block.
    cases.push_back({"CR LF after " + std::to_string(length) + " bytes",
                     std::string(length, 'c') + "\r\nlast\r\n",
                     {std::string(length, 'c'), "last"}});
  }
  return cases;
}

// Short lines shown whole, long ones by length, so a failure stays readable.
std::string Shown(const std::vector<std::string>& lines) {
  // Brackets make empty lines visible: "abc" and "" give "[abc] [] ", while a line of 262145 bytes
  // gives "[262145 bytes] ".
  std::string shown;
  for (const std::string& line : lines) {
    shown += '[';
    shown += line.size() <= 40 ? line : std::to_string(line.size()) + " bytes";
    shown += "] ";
  }
  return shown;
}

class InputFileTest : public FilesTest {
 protected:
  // Withdraws the read call a test installed before the common teardown runs, so that it does not
  // serve a later test.
  void TearDown() override {
    UseInputFileRead(nullptr);
    FilesTest::TearDown();
  }
};

// The lines of the open file, read to its end.
std::vector<std::string> ReadAllLines() {
  // On an input without an end this loop is left only by the exception of a stop, and the lines
  // gathered so far are lost with it.
  std::vector<std::string> lines;
  while (!EndOfFile()) lines.emplace_back(ReadFileLine());
  return lines;
}

// A read call that gives at most `readLimit` bytes a read and, when `interrupt`
// is set, fails every other call with EINTR or EAGAIN before it reads.
std::size_t readLimit = 1;
bool interrupt = false;
// Counted by both read calls below. ShortAndInterruptedRead uses it only to alternate, so it may
// start anywhere; FailingSecondRead needs it at 0 before the file is opened.
int calls = 0;
ssize_t ShortAndInterruptedRead(int descriptor, void* buffer, std::size_t size) {
  ++calls;
  // From 0, call 1 fails with EINTR, call 2 reads, call 3 fails with EAGAIN, call 4 reads, and
  // call 5 starts over. Failing before the real read leaves the file offset alone, so no bytes are
  // lost and a retry must give the same data.
  if (interrupt && calls % 2 == 1) {
    errno = calls % 4 == 1 ? EINTR : EAGAIN;
    return -1;
  }
  return read(descriptor, buffer, std::min(size, readLimit));
}

// Reads well, once, then fails with EIO.
ssize_t FailingSecondRead(int descriptor, void* buffer, std::size_t size) {
  // The first call passes the whole request through, so a small file arrives complete and the
  // error falls on the read that looks for more.
  if (++calls == 1) return read(descriptor, buffer, size);
  errno = EIO;
  return -1;
}

TEST_F(InputFileTest, ReadsTheLinesOfEveryKindOfFile) {
  for (const LineCase& lineCase : LineCases()) {
    SCOPED_TRACE(lineCase.what);
    WriteFile("lum.dat", lineCase.bytes);
    for (const ReadWay& way : kReadWays) {
      // The long cases a byte at a time would take long for nothing new.
      if (way.pieceSize == 1 && lineCase.bytes.size() > 1000) continue;
      SCOPED_TRACE(way.what);
      // The read way is set before the open, so that it applies from the file's first byte.
      UseReadWay(way);
      OpenInputFile("lum.dat");
      std::vector<std::string> lines;
      while (!EndOfFile()) {
        ASSERT_FALSE(EndOfFile()) << "asking twice changes nothing";
        lines.emplace_back(ReadFileLine());
        // Stops a reader that never reports the end: with two lines expected, a third is still
        // collected so that the comparison below can show it, and a fourth ends the test.
        ASSERT_LE(lines.size(), lineCase.lines.size() + 1);
      }
      EXPECT_EQ(lines, lineCase.lines) << Shown(lines);
      EXPECT_EQ(RefusalOf([] { ReadFileLine(); }), "cannot read lum.dat: already at its end");
      CloseFile();
    }
  }
}

TEST_F(InputFileTest, ReadsTheSameLinesHoweverShortOrInterruptedTheReadsAre) {
  UseInputFileRead(ShortAndInterruptedRead);
  // With at most 262143 bytes a read, a full block cannot come from one read, and the first read
  // of fill + CR LF stops just before the CR.
  for (const std::size_t limit : {std::size_t{1}, std::size_t{7}, kBufferBytes - 1}) {
    for (const bool interrupted : {false, true}) {
      readLimit = limit;
      interrupt = interrupted;
      for (const LineCase& lineCase : LineCases()) {
        if (limit == 1 && lineCase.bytes.size() > 1000) continue;  // a byte a read: slow
        SCOPED_TRACE(lineCase.what + ", reads of " + std::to_string(limit) +
                     (interrupted ? ", interrupted" : ""));
        WriteFile("lum.dat", lineCase.bytes);
        OpenInputFile("lum.dat");
        const std::vector<std::string> lines = ReadAllLines();
        EXPECT_EQ(lines, lineCase.lines) << Shown(lines);
        CloseFile();
      }
    }
  }
}

TEST_F(InputFileTest, AFailedReadIsRefusedNamingTheFile) {
  WriteFile("lum.dat", "first\r\nsecond\r\n");
  calls = 0;
  UseInputFileRead(FailingSecondRead);
  OpenInputFile("lum.dat");
  // Both lines come from the one good read. The error appears only when EndOfFile needs another
  // read to learn whether anything follows.
  EXPECT_EQ(ReadFileLine(), "first");
  EXPECT_EQ(ReadFileLine(), "second");
  EXPECT_EQ(RefusalOf([] { EndOfFile(); }), "cannot read lum.dat: Input/output error");
}

// An endless file and a FIFO nobody writes to: the reader keeps reading or
// waiting, and a stop ends it wherever it is.
TEST_F(InputFileTest, AFileThatNeverEndsOrNeverComesIsReadUntilAStop) {
  // /dev/zero gives NULs without end. The reader drops them, so no line is ever completed and the
  // end never comes.
  ASSERT_EQ(symlink("/dev/zero", "endless.dat"), 0);
  ASSERT_EQ(mkfifo("fifo.dat", 0600), 0);
  for (const char* name : {"endless.dat", "fifo.dat"}) {
    SCOPED_TRACE(name);
    // Clears the stop requested in the pass before, which would otherwise still stand when the
    // second file is read.
    ResetStopRequests();
    OpenInputFile(name);  // a FIFO opens without waiting for a writer
    const StopLater stop(SIGTERM, std::chrono::milliseconds(50));
    EXPECT_EQ(StopOf([] { ReadAllLines(); }), SIGTERM);
    CloseFile();
  }
}

TEST_F(InputFileTest, AFifoIsReadAsItsWriterWritesIt) {
  ASSERT_EQ(mkfifo("lum.dat", 0600), 0);
  // Opened before the writer starts. Until a writer has come, the reader must wait rather than
  // take the empty FIFO for a finished file.
  OpenInputFile("lum.dat");
  std::jthread writer([] {
    const int descriptor = open("lum.dat", O_WRONLY);
    // The pieces split a CR LF pair and the word "second". The pauses let the reader run dry
    // between them, so it has to keep its partial line and the pending CR while it waits.
    for (const char* piece : {"first\r", "\nsec", "ond\r\nlast"}) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      ASSERT_GT(write(descriptor, piece, std::char_traits<char>::length(piece)), 0);
    }
    // Closing the only writing end is what gives the reader its end of file, and with it the
    // unterminated "last".
    close(descriptor);
  });
  EXPECT_EQ(ReadAllLines(), (std::vector<std::string>{"first", "second", "last"}));
}

TEST_F(InputFileTest, OpeningAgainStartsFromTheTopAndClosesTheFileBefore) {
  WriteFile("lum.dat", "one\r\ntwo\r\n");
  WriteFile("other.dat", "other\r\n");
  OpenInputFile("lum.dat");
  EXPECT_EQ(ReadFileLine(), "one");
  // The same name is opened with "two" still unread; getting "one" again shows that neither
  // position nor buffered bytes carry over.
  OpenInputFile("lum.dat");
  EXPECT_EQ(ReadFileLine(), "one");
  OpenInputFile("other.dat");
  EXPECT_EQ(ReadFileLine(), "other");
  EXPECT_TRUE(EndOfFile());
}

TEST_F(InputFileTest, WithNoFileOpenNothingCanBeRead) {
  CloseFile();  // nothing open: does nothing
  // With nothing open the end is reported at once, so a loop that asks EndOfFile first simply does
  // not run, while a direct read is refused with a message of its own.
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
         // Created in the opposite order to the one the refusal lists them in, so the message must
         // not depend on creation order.
         WriteFile("Lum.Dat", "");
         WriteFile("LUM.DAT", "");
       },
       "cannot open lum.dat: several files match it (LUM.DAT, Lum.Dat)"},
      {"only a longer name", [this] { WriteFile("lum.dat.bak", ""); },
       "cannot open lum.dat: No such file or directory"},
  };
  for (const Case& refusalCase : cases) {
    SCOPED_TRACE(refusalCase.what);
    // Each case starts from an empty folder; a lum.dat directory left by an earlier case would
    // otherwise be found as the exact match.
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      std::filesystem::remove_all(entry.path());
    }
    WriteFile("previous.dat", "previous\r\n");
    // A file with an unread line is open when the refusal comes, so EndOfFile can be true
    // afterwards only if the failed open also gave that file up.
    OpenInputFile("previous.dat");
    refusalCase.prepare();
    EXPECT_EQ(RefusalOf([] { OpenInputFile("lum.dat"); }), refusalCase.refusal);
    EXPECT_TRUE(EndOfFile()) << "the file open before is closed";
  }
}

TEST_F(InputFileTest, RefusesAnUnreadableFile) {
  WriteFile("lum.dat", "secret\r\n");
  chmod("lum.dat", 0);
  // The folder is open to all, so that only the file's own permissions refuse.
  std::filesystem::permissions(
      folder_, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                   std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                   std::filesystem::perms::others_exec);
  // The open runs as an unprivileged user because root may read a file whatever its mode bits say.
  EXPECT_EQ(AsUnprivilegedUser([] { return RefusalOf([] { OpenInputFile("lum.dat"); }); }),
            "cannot open lum.dat: Permission denied");
}

TEST_F(InputFileTest, RefusesAFailedRead) {
  // Reading this process's memory at address 0, which is never mapped, fails.
  OpenInputFile("/proc/self/mem");
  // The open itself succeeds; the failure comes from the first read, which EndOfFile triggers, and
  // so the message says "read" rather than "open".
  EXPECT_EQ(RefusalOf([] { EndOfFile(); }), "cannot read /proc/self/mem: Input/output error");
}

}  // namespace
}  // namespace vexa::test
