// The POSIX file system (host/posix_files.h) under the input file: files opened
// by their names in any letter case, what cannot be opened or read refused as the
// system says it, reads that come short, interrupted or not yet possible, and the
// files that keep the reader waiting (a FIFO, an endless device) read until a stop.
#include "host/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "machine/services.h"
#include "machine/stop.h"
#include "tests/host/files_fixture.h"
#include "tests/support/line_model.h"

namespace vexa::test {
namespace {

using namespace std::string_literals;

constexpr std::size_t kBlock = 256 * 1024;  // the reader's block

// The lines of the open file, read to its end.
std::vector<std::string> ReadAllLines() {
  std::vector<std::string> lines;
  while (!EndOfFile()) lines.emplace_back(ReadFileLine());
  return lines;
}

// Files whose lines cross the reader's blocks in the ways that matter: a CR LF
// split by a block's end, NULs between them, a Ctrl-Z in the second block.
std::vector<std::string> Files() {
  const std::string fill(kBlock - 1, 'a');
  return {"abc\r\ndef\r\n\r\nlast", fill + "\r\nb\r\n", fill + "\r\0\nb"s,
          fill + "bc\r\nd\x1a\r\ne", std::string(2 * kBlock + 12345, 'x') + "\r\nnext\nline"};
}

// A read call that gives at most `readLimit` bytes a read and, when `interrupt`
// is set, fails every other call with EINTR or EAGAIN before it reads.
std::size_t readLimit = 1;
bool interrupt = false;
int calls = 0;
ssize_t ShortAndInterruptedRead(int descriptor, void* buffer, std::size_t size) {
  ++calls;
  if (interrupt && calls % 2 == 1) {
    errno = calls % 4 == 1 ? EINTR : EAGAIN;
    return -1;
  }
  return read(descriptor, buffer, std::min(size, readLimit));
}

// Reads well, once, then fails with EIO.
ssize_t FailingSecondRead(int descriptor, void* buffer, std::size_t size) {
  if (++calls == 1) return read(descriptor, buffer, size);
  errno = EIO;
  return -1;
}

using PosixFilesTest = FilesTest;

TEST_F(PosixFilesTest, ReadsTheSameLinesHoweverShortOrInterruptedTheReadsAre) {
  UseInputFileRead(ShortAndInterruptedRead);
  for (const std::size_t limit : {std::size_t{1}, std::size_t{7}, kBlock - 1}) {
    for (const bool interrupted : {false, true}) {
      readLimit = limit;
      interrupt = interrupted;
      for (const std::string& bytes : Files()) {
        if (limit == 1 && bytes.size() > 1000) continue;  // a byte a read: slow
        SCOPED_TRACE(std::to_string(bytes.size()) + " bytes, reads of " + std::to_string(limit) +
                     (interrupted ? ", interrupted" : ""));
        WriteFile("lum.dat", bytes);
        OpenInputFile("lum.dat");
        EXPECT_EQ(ReadAllLines(), ModelLines(bytes));
        CloseFile();
      }
    }
  }
}

TEST_F(PosixFilesTest, AFailedReadIsRefusedNamingTheFile) {
  WriteFile("lum.dat", "first\r\nsecond\r\n");
  calls = 0;
  UseInputFileRead(FailingSecondRead);
  OpenInputFile("lum.dat");
  EXPECT_EQ(ReadFileLine(), "first");
  EXPECT_EQ(ReadFileLine(), "second");
  EXPECT_EQ(RefusalOf([] { EndOfFile(); }), "cannot read lum.dat: Input/output error");
}

TEST_F(PosixFilesTest, RefusesAFailedRead) {
  // Reading this process's memory at address 0, which is never mapped, fails.
  OpenInputFile("/proc/self/mem");
  EXPECT_EQ(RefusalOf([] { EndOfFile(); }), "cannot read /proc/self/mem: Input/output error");
  std::size_t position = 0;
  OpenInputFile("/proc/self/mem");
  EXPECT_EQ(RefusalOf([&] { FindLine("X", position); }),
            "cannot read /proc/self/mem: Input/output error");
}

// An endless file and a FIFO nobody writes to: the reader keeps reading or
// waiting, and a stop ends it wherever it is.
TEST_F(PosixFilesTest, AFileThatNeverEndsOrNeverComesIsReadUntilAStop) {
  ASSERT_EQ(symlink("/dev/zero", "endless.dat"), 0);
  ASSERT_EQ(mkfifo("fifo.dat", 0600), 0);
  for (const char* name : {"endless.dat", "fifo.dat"}) {
    SCOPED_TRACE(name);
    ResetStopRequests();
    OpenInputFile(name);  // a FIFO opens without waiting for a writer
    const StopLater stop(SIGTERM, std::chrono::milliseconds(50));
    EXPECT_EQ(StopOf([] { ReadAllLines(); }), SIGTERM);
    CloseFile();
  }
}

// A read of a regular file that waits in the kernel (a network mount), which
// only a signal cuts short: it waits until it is cut.
std::atomic<bool> waitingRead{false};
ssize_t ReadThatWaitsUntilCut(int descriptor, void* buffer, std::size_t size) {
  waitingRead = true;
  const timespec forLong{.tv_sec = 1000, .tv_nsec = 0};
  const int slept = nanosleep(&forLong, nullptr);
  waitingRead = false;
  if (slept != 0) return -1;  // errno EINTR
  return read(descriptor, buffer, size);
}

TEST_F(PosixFilesTest, AReadThatWaitsInTheKernelIsCutShortForTheHost) {
  // As the window's ticker does where the turn it asked for is not taken: the
  // read comes back, and the stop check after it ends the run.
  WriteFile("lum.dat", "JRCT 201-200 JERSEY CITY, NJ\r\n");
  UseInputFileRead(ReadThatWaitsUntilCut);
  OpenInputFile("lum.dat");
  std::jthread host([](std::stop_token done) {
    while (!waitingRead && !done.stop_requested()) usleep(1000);
    RequestStop(SIGHUP);
    while (waitingRead && !done.stop_requested()) {
      CutProgramsFileReadShort();
      usleep(1000);
    }
  });
  std::size_t position = 0;
  EXPECT_EQ(StopOf([&] { FindLine("JERSEY", position); }), SIGHUP);
}

TEST_F(PosixFilesTest, AFifoIsReadAsItsWriterWritesIt) {
  ASSERT_EQ(mkfifo("lum.dat", 0600), 0);
  OpenInputFile("lum.dat");
  std::jthread writer([] {
    const int descriptor = open("lum.dat", O_WRONLY);
    for (const char* piece : {"first\r", "\nsec", "ond\r\nlast"}) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      ASSERT_GT(write(descriptor, piece, std::char_traits<char>::length(piece)), 0);
    }
    close(descriptor);
  });
  EXPECT_EQ(ReadAllLines(), (std::vector<std::string>{"first", "second", "last"}));
}

// A FIFO cannot be read twice: the lines found in it that are longer than the
// buffer are kept as they go by, not read again.
TEST_F(PosixFilesTest, AFifoKeepsALongLineItCannotReadAgain) {
  std::string bytes = "short QUERY\r\n";
  for (const std::size_t length : {700000u, 900000u}) {
    std::string line(length, 'r');
    line.replace(length == 700000u ? 5 : 850000, 5, "QUERY");
    for (std::size_t i = 3; i < line.size(); i += 997) line.insert(i, 1, '\0');
    bytes += line + "\r\n";
  }
  ASSERT_EQ(mkfifo("lum.dat", 0600), 0);
  std::thread writer([&] {
    const int descriptor = open("lum.dat", O_WRONLY);
    for (std::size_t at = 0; at < bytes.size();) {
      const ssize_t written = write(descriptor, bytes.data() + at, bytes.size() - at);
      if (written <= 0) break;
      at += static_cast<std::size_t>(written);
    }
    close(descriptor);
  });
  OpenInputFile("lum.dat");
  std::vector<FoundLine> found;
  std::size_t position = 0;
  while (FindLine("QUERY", position)) {
    std::string line;
    for (std::string_view piece; !(piece = ReadLinePiece()).empty();) line.append(piece);
    found.push_back({position, line});
  }
  writer.join();
  EXPECT_EQ(found, ModelFound(bytes, "QUERY"));
}

// Whether this process maps a file of this name.
bool Mapped(const std::string& name) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    if (line.ends_with("/" + name)) return true;
  }
  return false;
}

// Records of about 30 bytes, CR LF, none with a Q, and QUERY lines at the
// offsets given.
std::string RecordsWithQueries(std::size_t size, const std::vector<std::size_t>& queries) {
  std::string bytes;
  for (int record = 0; bytes.size() < size; ++record) {
    bytes += "JRCT 201-" + std::to_string(200 + record % 800) + " JERSEY CITY, NJ\r\n";
  }
  bytes.resize(size);
  for (const std::size_t at : queries) bytes.replace(at, 9, "\r\nQUERY\r\n");
  return bytes;
}

// A big regular file is read where it lies: the same lines as read(2) gives.
TEST_F(PosixFilesTest, ABigFileIsSearchedThroughItsMappingAsItIsRead) {
  InstallFileSystem(MakePosixFileSystem(nullptr));  // in order: no read-ahead
  const std::string bytes =
      RecordsWithQueries(6 * 1024 * 1024 + 777, {5, 700000, 3 * 1024 * 1024 - 3, 6 * 1024 * 1024});
  WriteFile("lum.dat", bytes);
  for (const bool mapped : {false, true}) {
    SCOPED_TRACE(mapped ? "mapped" : "not mapped");
    MapRegularFiles(mapped);
    OpenInputFile("lum.dat");
    EXPECT_EQ(Mapped("lum.dat"), mapped);
    std::vector<FoundLine> found;
    std::size_t position = 0;
    while (FindLine("QUERY", position)) found.push_back({position, std::string(ReadLinePiece())});
    EXPECT_EQ(found, ModelFound(bytes, "QUERY"));
    CloseFile();
    EXPECT_FALSE(Mapped("lum.dat")) << "the mapping ends with the file";
  }
}

// A file cut short while it is mapped and searched: its pages past the new end
// are gone from the mapping (a SIGBUS where they are looked at), and the search
// ends where the file now ends, as reading it ends there.
TEST_F(PosixFilesTest, AMappedFileCutShortDuringASearchEndsAsReadingItEnds) {
  InstallFileSystem(MakePosixFileSystem(nullptr));
  constexpr std::size_t kMiB = 1024 * 1024;
  const std::string bytes =
      RecordsWithQueries(16 * kMiB, {kMiB, 3 * kMiB, 6 * kMiB + 11, 10 * kMiB});
  // At a page's end, and in the middle of one.
  for (const std::size_t cut : {5 * kMiB + 3 * 4096, 7 * kMiB + 1234}) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    const std::vector<FoundLine> expected = ModelFound(bytes.substr(0, cut), "QUERY");
    for (const bool mapped : {false, true}) {
      SCOPED_TRACE(mapped ? "mapped" : "not mapped");
      MapRegularFiles(mapped);
      WriteFile("lum.dat", bytes);
      OpenInputFile("lum.dat");
      std::size_t position = 0;
      std::vector<FoundLine> found;
      ASSERT_TRUE(FindLine("QUERY", position));
      found.push_back({position, std::string(ReadLinePiece())});
      ASSERT_EQ(truncate("lum.dat", static_cast<off_t>(cut)), 0);
      while (FindLine("QUERY", position)) found.push_back({position, std::string(ReadLinePiece())});
      EXPECT_EQ(found, expected);
      EXPECT_TRUE(EndOfFile());
      CloseFile();
    }
  }
}

TEST_F(PosixFilesTest, OpensTheOneFileWhoseNameDiffersOnlyInCase) {
  WriteFile("LUM.DAT", "FROM A DOS DISK\r\n");
  OpenInputFile("lum.dat");
  EXPECT_EQ(ReadFileLine(), "FROM A DOS DISK");
  WriteFile("lum.dat", "exact name\r\n");
  OpenInputFile("lum.dat");
  EXPECT_EQ(ReadFileLine(), "exact name");
}

TEST_F(PosixFilesTest, RefusesWhatCannotBeOpened) {
  struct Case {
    std::string what;
    std::string name;
    std::function<void()> prepare;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"missing", "lum.dat", [] {},
       "cannot open lum.dat: No such file or directory in " + folder_.string() +
           " (start the program in the folder that holds lum.dat)"},
      {"a directory", "lum.dat", [] { mkdir("lum.dat", 0755); },
       "cannot open lum.dat: Is a directory"},
      {"a directory of another case", "lum.dat", [] { mkdir("Lum.Dat", 0755); },
       "cannot open lum.dat: Is a directory"},
      {"several files of other cases", "lum.dat",
       [this] {
         WriteFile("Lum.Dat", "");
         WriteFile("LUM.DAT", "");
       },
       "cannot open lum.dat: several files match it (LUM.DAT, Lum.Dat)"},
      // A name with a folder says where that is, from the working directory.
      {"in a folder that is missing", "no/lum.dat", [] {},
       "cannot open no/lum.dat: No such file or directory in " + (folder_ / "no").string()},
      {"in a folder above", "../elsewhere/lum.dat", [] {},
       "cannot open ../elsewhere/lum.dat: No such file or directory in " +
           (folder_.parent_path() / "elsewhere").string()},
      {"by its absolute name", "/no/such/lum.dat", [] {},
       "cannot open /no/such/lum.dat: No such file or directory in /no/such"},
  };
  for (const Case& refusalCase : cases) {
    SCOPED_TRACE(refusalCase.what);
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      std::filesystem::remove_all(entry.path());
    }
    WriteFile("previous.dat", "previous\r\n");
    OpenInputFile("previous.dat");
    refusalCase.prepare();
    EXPECT_EQ(RefusalOf([&] { OpenInputFile(refusalCase.name); }), refusalCase.refusal);
    EXPECT_TRUE(EndOfFile()) << "the file open before is closed";
  }
}

TEST_F(PosixFilesTest, RefusesAnUnreadableFile) {
  WriteFile("lum.dat", "secret\r\n");
  chmod("lum.dat", 0);
  // The folder is open to all, so that only the file's own permissions refuse.
  std::filesystem::permissions(
      folder_, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                   std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                   std::filesystem::perms::others_exec);
  EXPECT_EQ(AsUnprivilegedUser([] { return RefusalOf([] { OpenInputFile("lum.dat"); }); }),
            "cannot open lum.dat: Permission denied");
}

}  // namespace
}  // namespace vexa::test
