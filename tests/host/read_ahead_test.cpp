// A big regular file is read ahead (host/read_ahead.h): threads of the
// read-ahead's own read its blocks into a ring of slots, and search them for the
// text FindLine looks for, while the reader works on the block before. These tests hold that
// path against the one that reads the file a block after the other, on files that
// wrap the ring several times, with lines, NUL runs, Ctrl-Zs and occurrences
// across the slots, on every path the block scans can take here; and check that
// a failed read and a stop end it as they end the other, leaving no thread
// behind; that the threads start only where they pay and the read-ahead hands
// the file back to the reader where the reader would look at most bytes itself;
// and that a read that takes long holds no end. Read in order through the
// file's mapping, the same again.
#include "host/read_ahead.h"

#include <dirent.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "host/posix_files.h"
#include "host/processors.h"
#include "machine/services.h"
#include "machine/stop.h"
#include "tests/host/files_fixture.h"
#include "tests/support/line_model.h"
#include "tests/support/run_state.h"
#include "tests/support/scan_paths.h"

namespace vexa::test {
namespace {

using namespace std::string_literals;

// The reader's block: the read-ahead reads the file in blocks of this size, and
// its ring holds fewer than 16 of them.
constexpr std::size_t kBlock = 256 * 1024;

// Records of about 50 bytes, CR LF, to `size` bytes; none holds a Q.
std::string Records(std::size_t size) {
  std::string bytes;
  for (int record = 0; bytes.size() < size; ++record) {
    bytes += "JRCT 201-" + std::to_string(200 + record % 800) + " JERSEY CITY, NJ " +
             std::string(static_cast<std::size_t>(record % 17), 'a') + "\r\n";
  }
  bytes.resize(size);
  return bytes;
}

struct Shape {
  std::string what;
  std::string bytes;
};

std::vector<Shape> Shapes() {
  std::vector<Shape> shapes;
  {
    // QUERY in records, beginning 1 to 4 bytes before the end of blocks and right
    // at their start.
    std::string bytes = Records(20 * kBlock + 999);
    for (std::size_t k = 1; k < 20; ++k) {
      const std::size_t at = k * kBlock - (k % 5);
      bytes.replace(at, 5, "QUERY");
    }
    shapes.push_back({"records, QUERY across blocks", bytes});
  }
  {
    // Lines longer than the room moved along with the next block: found early,
    // late (the line's start left the buffer: it is read again), or never.
    std::string bytes = Records(3 * kBlock);
    for (const std::size_t length : {100000u, 300000u, 700000u, 70000u, 1100000u}) {
      std::string line(length, 'r');
      for (std::size_t i = 7; i < length; i += 13) line[i] = ' ';
      if (length != 300000u) line.replace(length % 2 == 0 ? length - 20 : 40, 5, "QUERY");
      bytes += line + "\r\n";
    }
    bytes += Records(2 * kBlock) + "last QUERY";
    shapes.push_back({"long lines across slots", bytes});
  }
  {
    // NUL runs across block ends, one of them inside an occurrence and one inside
    // a CR LF.
    std::string bytes = Records(18 * kBlock);
    for (std::size_t k = 2; k < 18; k += 3) {
      bytes.replace(k * kBlock - 500, 1200, 1200, '\0');
    }
    bytes.replace(10 * kBlock - 3, 9, "QU\0\0\0\0ERY"s);
    bytes.replace(13 * kBlock - 1, 4, "\r\0\0\n"s);
    bytes.replace(16 * kBlock - 300, 5, "QUERY");
    shapes.push_back({"NUL runs across blocks", bytes});
  }
  {
    std::string bytes = Records(30 * kBlock);
    bytes.replace(3 * kBlock, 5, "QUERY");
    bytes[12 * kBlock + 77] = '\x1a';
    bytes.replace(13 * kBlock, 5, "QUERY");  // after the end
    shapes.push_back({"Ctrl-Z after the ring wrapped", bytes});
  }
  {
    // LF-only line ends: the file is one line, its one occurrence at the end.
    std::string bytes = Records(12 * kBlock);
    for (char& c : bytes) {
      if (c == '\r') c = ' ';
    }
    shapes.push_back({"one line of 3 MiB", bytes + "QUERY"});
  }
  shapes.push_back({"a whole number of blocks", Records(16 * kBlock - 5) + "QUERY"});
  shapes.push_back({"a block and a byte", Records(kBlock) + "Q"});
  shapes.push_back({"a few bytes", "QUERY\r\nno\r\nQ"});
  return shapes;
}

// How the read-ahead's reads go: at most `pieceSize` bytes a read (0: as
// pread(2) gives them), every `interruptEvery`th read interrupted (0: none).
struct AheadWay {
  const char* what;
  std::size_t pieceSize;
  int interruptEvery;
};
constexpr AheadWay kAheadWays[] = {
    {"as pread(2) gives them", 0, 0},
    {"4093 bytes at a time", 4093, 0},
    {"65536 bytes at a time, every 3rd read interrupted", 65536, 3},
};

AheadWay aheadWay{};
std::atomic<int> aheadReads{0};
// A read fails, with EIO, when the bytes it asks for reach past this offset (-1:
// never): the same reads fail in order and read ahead, however short they are.
std::atomic<std::int64_t> failFrom{-1};
// A stop is requested by the first read at or after this offset (-1: never).
std::atomic<std::int64_t> stopFrom{-1};

bool Fails(std::int64_t at, std::size_t size) {
  const std::int64_t from = failFrom.load();
  return from >= 0 && at + static_cast<std::int64_t>(size) > from;
}

std::ptrdiff_t ReadAheadTheWaySet(int descriptor, void* buffer, std::size_t size, std::int64_t at) {
  const int read = ++aheadReads;
  if (aheadWay.interruptEvery > 0 && read % aheadWay.interruptEvery == 0) {
    errno = read % 2 == 0 ? EINTR : EAGAIN;
    return -1;
  }
  if (Fails(at, size)) {
    errno = EIO;
    return -1;
  }
  if (aheadWay.pieceSize > 0 && size > aheadWay.pieceSize) size = aheadWay.pieceSize;
  if (const std::int64_t stop = stopFrom.load(); stop >= 0 && at >= stop) {
    std::int64_t expected = stop;
    if (stopFrom.compare_exchange_strong(expected, -1)) RequestStop(SIGTERM);
  }
  return pread(descriptor, buffer, size, at);
}

// In order, as read(2) gives the bytes, failing as the read-ahead's reads do.
std::ptrdiff_t ReadInOrder(int descriptor, void* buffer, std::size_t size) {
  if (Fails(lseek(descriptor, 0, SEEK_CUR), size)) {
    errno = EIO;
    return -1;
  }
  return read(descriptor, buffer, size);
}

// The threads of this process.
int ThreadCount() {
  int count = 0;
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return -1;
  while (const dirent* entry = readdir(tasks)) count += entry->d_name[0] != '.';
  closedir(tasks);
  return count;
}

// The threads of this process once no more than `most` (a thread that was joined
// may still be listed for a moment), or after a few seconds however many.
int ThreadCountOnceAtMost(int most) {
  int count = ThreadCount();
  for (int tries = 0; count > most && tries < 5000; ++tries) {
    usleep(1000);
    count = ThreadCount();
  }
  return count;
}

// What a reading of the file gave: the lines found with their positions, or
// the lines read; then how it ended.
struct Reading {
  std::vector<FoundLine> found;
  std::string ending;
  friend bool operator==(const Reading&, const Reading&) = default;
};

// How many lines a reading gave and how it ended, for a failure.
void PrintTo(const Reading& reading, std::ostream* out) {
  *out << reading.found.size() << " lines, ending \"" << reading.ending << "\"";
}

// The first line where two readings part.
std::string FirstDifference(const Reading& a, const Reading& b) {
  std::size_t i = 0;
  while (i < a.found.size() && i < b.found.size() && a.found[i] == b.found[i]) ++i;
  const auto shown = [i](const Reading& r) {
    if (i >= r.found.size()) return std::string("none");
    const FoundLine& line = r.found[i];
    return "at " + std::to_string(line.position) + ": " + std::to_string(line.line.size()) +
           " bytes \"" + line.line.substr(0, 40) + "\"";
  };
  return "line " + std::to_string(i) + " is " + shown(a) + ", not " + shown(b);
}

// Every line holding `text` (read whole with ReadLinePiece, every third left
// after its first piece), or with no text every line read with ReadFileLine.
Reading ReadTheFile(const std::string* text) {
  Reading reading;
  reading.ending = RefusalOf([&] {
    OpenInputFile("lum.dat");
    if (text == nullptr) {
      while (!EndOfFile()) reading.found.push_back({0, std::string(ReadFileLine())});
      return;
    }
    std::size_t position = 0;
    while (FindLine(*text, position)) {
      std::string line;
      const bool left = reading.found.size() % 3 == 2;
      for (std::string_view piece; !(piece = ReadLinePiece()).empty();) {
        line.append(piece);
        if (left) break;
      }
      reading.found.push_back({position, left ? "(left)" : line});
    }
    if (!EndOfFile()) reading.ending = "not at the end";
  });
  CloseFile();
  return reading;
}

class ReadAheadTest : public FilesTest {
 protected:
  void TearDown() override {
    failFrom = -1;
    stopFrom = -1;
    FilesTest::TearDown();
  }

  static Reading InOrder(const std::string* text) {
    UseInputFileReadAt(nullptr);
    UseInputFileRead(ReadInOrder);
    Reading reading = ReadTheFile(text);
    UseInputFileRead(nullptr);
    return reading;
  }

  // In order, through the file's mapping where it lies (no read-ahead).
  static Reading Mapped(const std::string* text) {
    UseInputFileReadAt(nullptr);
    UseInputFileRead(nullptr);
    InstallFileSystem(MakePosixFileSystem(nullptr));
    Reading reading = ReadTheFile(text);
    InstallFileSystem(MakePosixFileSystem(StartReadAhead));
    return reading;
  }

  // Read ahead `way`; the reads must have gone through the read-ahead.
  static Reading Ahead(const std::string* text, const AheadWay& way) {
    aheadWay = way;
    aheadReads = 0;
    UseInputFileReadAt(ReadAheadTheWaySet);
    Reading reading = ReadTheFile(text);
    EXPECT_GT(aheadReads.load(), 0) << "the file was read ahead";
    return reading;
  }
};

TEST_F(ReadAheadTest, FindsAndReadsWhatReadingInOrderDoes) {
  const std::vector<std::string> texts = {"QUERY", "Q", "JERSEY CITY, NJ a", "Y\r\nJ", "\nJRCT"};
  for (const Shape& shape : Shapes()) {
    SCOPED_TRACE(shape.what);
    WriteFile("lum.dat", shape.bytes);
    for (const std::string& text : texts) {
      SCOPED_TRACE("text \"" + text + "\"");
      const Reading inOrder = InOrder(&text);
      EXPECT_EQ(inOrder.ending, "(no refusal)");
      if (text == "QUERY") {
        // The reading in order is held to the model elsewhere; here once more.
        std::vector<FoundLine> model = ModelFound(shape.bytes, text);
        for (std::size_t i = 2; i < model.size(); i += 3) model[i].line = "(left)";
        EXPECT_EQ(inOrder.found, model);
      }
      const Reading mapped = Mapped(&text);
      EXPECT_EQ(mapped, inOrder) << "mapped: " << FirstDifference(mapped, inOrder);
      // Read in order and ahead on every path, it is the same: every way of
      // reading on the default path, and on the others (which change the scans,
      // not the reads) as pread(2) gives the bytes.
      for (const ScanPath path : ScanPathsHere()) {
        SCOPED_TRACE(ScanPathName(path));
        UseScanPath(path);
        const bool other = path != DefaultScanPath();
        if (other) {
          const Reading again = InOrder(&text);
          EXPECT_EQ(again, inOrder) << FirstDifference(again, inOrder);
        }
        for (const AheadWay& way : kAheadWays) {
          if (other && &way != &kAheadWays[0]) continue;
          SCOPED_TRACE(way.what);
          const Reading ahead = Ahead(&text, way);
          EXPECT_EQ(ahead, inOrder) << FirstDifference(ahead, inOrder);
        }
      }
      UseScanPath(DefaultScanPath());
    }
    const Reading lines = InOrder(nullptr);
    EXPECT_EQ(Ahead(nullptr, kAheadWays[0]), lines) << "ReadFileLine";
    EXPECT_EQ(Ahead(nullptr, kAheadWays[1]), lines) << "ReadFileLine";
  }
}

TEST_F(ReadAheadTest, AFailedReadIsRefusedWhereReadingInOrderRefusesIt) {
  const std::string text = "QUERY";
  const Shape shape = Shapes()[1];  // long lines: some are read again
  WriteFile("lum.dat", shape.bytes);
  for (const std::int64_t from :
       {std::int64_t{0}, std::int64_t{5 * kBlock + 10}, std::int64_t{9 * kBlock - 1}}) {
    SCOPED_TRACE("reads fail from " + std::to_string(from));
    failFrom = from;
    const Reading inOrder = InOrder(&text);
    ASSERT_EQ(inOrder.ending, "cannot read lum.dat: Input/output error");
    for (const AheadWay& way : kAheadWays) {
      SCOPED_TRACE(way.what);
      EXPECT_EQ(Ahead(&text, way), inOrder);
    }
  }
}

TEST_F(ReadAheadTest, AStopEndsASearchOfABigFileAndLeavesNoThreadBehind) {
  // 48 MiB of records that never hold the text; the stop is asked for by the
  // read of a block 16 MiB in, and seen by the reader a few blocks later.
  WriteFile("lum.dat", Records(192 * kBlock));
  const int threadsBefore = ThreadCount();
  for (const bool byHook : {true, false}) {
    SCOPED_TRACE(byHook ? "read call set" : "pread(2)");
    ResetStopRequests();
    if (byHook) {
      aheadWay = kAheadWays[0];
      stopFrom = 64 * kBlock;
      UseInputFileReadAt(ReadAheadTheWaySet);
    } else {
      UseInputFileReadAt(nullptr);
    }
    OpenInputFile("lum.dat");
    if (byHook || ReadersFor(ProcessorsThisProcessMayUse(), 192 * kBlock) > 0) {
      EXPECT_GT(ThreadCount(), threadsBefore) << "the file is read ahead";
    }
    if (!byHook) RequestStop(SIGINT);  // already asked for: the first block sees it
    std::size_t position = 0;
    EXPECT_EQ(StopOf([&] { FindLine("QUERY", position); }), byHook ? SIGTERM : SIGINT);
    CloseFile();
    EXPECT_EQ(ThreadCountOnceAtMost(threadsBefore), threadsBefore);
  }
  // A file left open is closed, its threads ended, by the reset between runs.
  ResetStopRequests();
  OpenInputFile("lum.dat");
  std::size_t position = 0;
  ASSERT_TRUE(FindLine("JERSEY", position));
  ResetRunState();
  EXPECT_EQ(ThreadCountOnceAtMost(threadsBefore), threadsBefore);
}

TEST(ReadAheadRuleTest, ThreadsReadAheadOnlyWhereTheyPay) {
  struct Case {
    int processors;
    std::int64_t size;
    int readers;
  };
  const Case cases[] = {
      {1, kReadAheadFrom * 100, 0}, {2, kReadAheadFrom * 100, 0},
      {3, kReadAheadFrom, 2},       {4, kReadAheadFrom, 3},
      {5, kReadAheadFrom, 4},       {15, kReadAheadFrom, kMostReaders},
      {15, kReadAheadFrom - 1, 0},  {64, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadersFor(c.processors, c.size), c.readers)
        << c.processors << " processors, " << c.size << " bytes";
  }
}

// Whether each read of the read-ahead's call came from the thread that runs the
// test (the reader's), and the offsets it read from.
pthread_t readerThread;
std::atomic<int> readsOnTheReadersThread{0};
std::atomic<int> readsOnOthers{0};

std::ptrdiff_t ReadCountingThreads(int descriptor, void* buffer, std::size_t size,
                                   std::int64_t at) {
  ++(pthread_equal(pthread_self(), readerThread) ? readsOnTheReadersThread : readsOnOthers);
  return pread(descriptor, buffer, size, at);
}

TEST_F(ReadAheadTest, ASearchThatFindsOnMostLinesHandsTheFileBackToTheReader) {
  // 40 blocks of records, each of which holds JERSEY; QUERY a few times.
  std::string bytes = Records(40 * kBlock);
  for (std::size_t k = 3; k < 40; k += 7) bytes.replace(k * kBlock + 1000, 5, "QUERY");
  WriteFile("lum.dat", bytes);
  readerThread = pthread_self();
  struct Case {
    const char* text;  // nullptr: every line read with ReadFileLine
    bool handedBack;
  };
  const Case cases[] = {{"JERSEY", true}, {nullptr, true}, {"QUERY", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text == nullptr ? "every line" : c.text);
    const std::string text = c.text == nullptr ? "" : c.text;
    const Reading inOrder = InOrder(c.text == nullptr ? nullptr : &text);
    readsOnTheReadersThread = 0;
    readsOnOthers = 0;
    UseInputFileReadAt(ReadCountingThreads, {.readers = 2, .mayEndEarly = true});
    const Reading ahead = ReadTheFile(c.text == nullptr ? nullptr : &text);
    EXPECT_EQ(ahead, inOrder) << FirstDifference(ahead, inOrder);
    EXPECT_GT(readsOnOthers.load(), 0) << "the first blocks are read ahead";
    if (c.handedBack) {
      // The rest of the file, beyond the first blocks and the ring, is read by the reader.
      EXPECT_GE(readsOnTheReadersThread.load(), 20);
    } else {
      EXPECT_EQ(readsOnTheReadersThread.load(), 0);
    }
  }
}

// A read that waits until the test lets it go, as a read of a network file that
// takes seconds: the first read at or past `slowFrom`.
std::atomic<std::int64_t> slowFrom{-1};
std::atomic<bool> slowReadBegun{false};
std::atomic<bool> slowReadMayEnd{false};
std::atomic<bool> slowReadEnded{false};

std::ptrdiff_t SlowRead(int descriptor, void* buffer, std::size_t size, std::int64_t at) {
  std::int64_t from = slowFrom.load();
  if (from >= 0 && at >= from && slowFrom.compare_exchange_strong(from, -1)) {
    slowReadBegun = true;
    while (!slowReadMayEnd) usleep(1000);
    slowReadEnded = true;
  }
  return pread(descriptor, buffer, size, at);
}

TEST_F(ReadAheadTest, AReadThatTakesLongHoldsNoEnd) {
  WriteFile("lum.dat", Records(48 * kBlock));
  const int threadsBefore = ThreadCount();
  slowFrom = 10 * kBlock;
  slowReadBegun = false;
  slowReadMayEnd = false;
  slowReadEnded = false;
  UseInputFileReadAt(SlowRead);
  OpenInputFile("lum.dat");
  // The stop is asked for once the read has begun, as a signal would be.
  std::thread stopper([] {
    while (!slowReadBegun) usleep(1000);
    RequestStop(SIGTERM);
  });
  std::size_t position = 0;
  EXPECT_EQ(StopOf([&] { FindLine("QUERY", position); }), SIGTERM);
  stopper.join();
  CloseFile();
  EXPECT_FALSE(slowReadEnded) << "the search and the file ended while the read went on";
  slowReadMayEnd = true;
  EXPECT_EQ(ThreadCountOnceAtMost(threadsBefore), threadsBefore) << "its thread ended after it";
  EXPECT_TRUE(slowReadEnded);
}

// On the reader's own thread every read is cut short by a signal, and the stop
// the signal asked for is recorded: the reader must not try again for ever.
std::ptrdiff_t InterruptedOnTheReadersThread(int descriptor, void* buffer, std::size_t size,
                                             std::int64_t at) {
  if (pthread_equal(pthread_self(), readerThread)) {
    RequestStop(SIGINT);
    errno = EINTR;
    return -1;
  }
  return pread(descriptor, buffer, size, at);
}

TEST_F(ReadAheadTest, AReadOfTheReadersOwnThatASignalCutsShortGivesWayToTheStop) {
  // A line longer than the buffer, its text near its end: its start is read again.
  std::string line(900000, 'r');
  line.replace(850000, 5, "QUERY");
  WriteFile("lum.dat", Records(kBlock) + line + "\r\n" + Records(kBlock));
  readerThread = pthread_self();
  // And a file the read-ahead hands back, whose rest the reader reads itself.
  WriteFile("every.dat", Records(40 * kBlock));
  for (const bool handedBack : {false, true}) {
    SCOPED_TRACE(handedBack ? "read on in order" : "a line read again");
    ResetStopRequests();
    UseInputFileReadAt(InterruptedOnTheReadersThread, {.readers = 2, .mayEndEarly = true});
    OpenInputFile(handedBack ? "every.dat" : "lum.dat");
    EXPECT_EQ(StopOf([&] {
                std::size_t position = 0;
                while (FindLine(handedBack ? "J" : "QUERY", position)) {
                  while (!ReadLinePiece().empty()) {
                  }
                }
              }),
              SIGINT);
    CloseFile();
  }
}

}  // namespace
}  // namespace vexa::test
