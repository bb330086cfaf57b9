// The input file's search (FindLine, ReadLinePiece) and line reading against the
// line rules and the first occurrence as stated (tests/support/line_model.h), on
// any file, read in pieces of any size, with interrupted reads and a read that
// fails, or read where it lies through its mapping, with the block scans on any
// path this build has. The input: four bytes of settings, then the data.
//   byte 0  the text searched for (one of a few, or the file's first bytes)
//   byte 1  low 7 bits: the most bytes a read gives (0: as read(2) gives them);
//           high bit: the file is read as read(2) gives it, in order, through its
//           mapping (the interrupted and the failing read left out): a file of
//           several blocks, records between copies of the data, one across each
//           of a few blocks' edges at a place byte 0 says, the last at the
//           file's end; else the file is the data
//   byte 2  low 5 bits: every how manyth read is interrupted (2 to 8; 0 and 1:
//           none); bits 5 and 6: the block scans' path (0 the fastest, 1 the
//           portable one, 2 SSE2, 3 WebAssembly's vectors; the portable one where
//           the build or the processor has no such path); high bit: the file is
//           read ahead (its reads are preads, from the read-ahead's threads), else
//           in order
//   byte 3  low 4 bits: every how manyth found line is left after its first
//           piece (0: none); high 4 bits: the read that fails with EIO (0: none)
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "host/posix_files.h"
#include "host/read_ahead.h"
#include "machine/byte_scan.h"
#include "machine/failure.h"
#include "machine/platform_link.h"
#include "machine/services.h"
#include "tests/support/line_model.h"

namespace {

// Set before the file is opened; the reads of a file read ahead come from
// several threads at once.
std::size_t pieceSize = 0;
unsigned interruptEvery = 0;
unsigned failingRead = 0;
std::atomic<unsigned> reads{0};

// Whether this read fails (-1, errno set), and how much it may give.
bool Fails(std::size_t& size) {
  const unsigned read = ++reads;
  if (failingRead != 0 && read == failingRead) {
    errno = EIO;
    return true;
  }
  if (interruptEvery != 0 && read % interruptEvery == 0) {
    errno = EINTR;
    return true;
  }
  if (pieceSize != 0 && size > pieceSize) size = pieceSize;
  return false;
}

std::ptrdiff_t Read(int descriptor, void* buffer, std::size_t size) {
  return Fails(size) ? -1 : read(descriptor, buffer, size);
}

std::ptrdiff_t ReadAt(int descriptor, void* buffer, std::size_t size, std::int64_t at) {
  return Fails(size) ? -1 : pread(descriptor, buffer, size, at);
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "line search differs from the line rules: %s\n", what.c_str());
  std::abort();
}

const std::filesystem::path& DataFile() {
  static const std::filesystem::path file = [] {
    vexa::InstallFileSystem(vexa::MakePosixFileSystem(vexa::StartReadAhead));
    const auto folder = std::filesystem::temp_directory_path() /
                        ("vexa-line-search-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    return folder / "lum.dat";
  }();
  return file;
}

// The reader's block, and the blocks of a file read through its mapping.
constexpr std::size_t kBlock = 256 * 1024;
constexpr std::size_t kMappedBlocks = 6;

// A file of kMappedBlocks blocks and a few bytes: records (which hold none of
// the few texts; a text taken from the data may be in them), a copy of `bytes`
// across each block's edge from the second on, beginning up to the copy's size
// before it as `shift` says, and a copy at the file's end.
std::string MappedFile(std::string_view bytes, unsigned shift) {
  std::string records;
  for (int record = 0; records.size() < 4096; ++record) {
    records += "JRCT 201-" + std::to_string(200 + record % 800) + " JERSEY CITY, NJ\r\n";
  }
  std::string file;
  const auto fillTo = [&](std::size_t size) {
    while (file.size() < size)
      file.append(records, 0, std::min(records.size(), size - file.size()));
  };
  for (std::size_t edge = 2; edge < kMappedBlocks; ++edge) {
    const std::size_t before = bytes.empty() ? 0 : (shift * edge) % (bytes.size() + 1);
    fillTo(edge * kBlock - before);
    file.append(bytes);
  }
  fillTo(kMappedBlocks * kBlock);
  file.append(bytes);
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 4, size - 4);
  static const std::string_view kTexts[] = {
      "X", "XY", "X\r", "\nX", "", std::string_view("\0", 1), "YX", "A\n\r"};
  const unsigned textChoice = data[0] % 9;
  const std::string text(textChoice < 8 ? kTexts[textChoice] : bytes.substr(0, data[0] % 5 + 1));
  const bool mapped = (data[1] & 128) != 0;
  pieceSize = mapped ? 0 : data[1] & 127;
  interruptEvery = !mapped && (data[2] & 31) % 9 >= 2 ? (data[2] & 31) % 9 : 0;
  const vexa::ScanPath paths[] = {vexa::DefaultScanPath(), vexa::ScanPath::kPortable,
                                  vexa::ScanPath::kSse2, vexa::ScanPath::kSimd128};
  vexa::UseScanPath(paths[(data[2] >> 5) & 3]);
  const bool readAhead = !mapped && (data[2] & 128) != 0;
  const unsigned leaveEvery = data[3] & 15;
  failingRead = mapped ? 0 : data[3] >> 4;
  reads = 0;
  const std::string file = mapped ? MappedFile(bytes, data[0]) : std::string(bytes);
  {
    std::ofstream out(DataFile(), std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
  }
  const std::vector<vexa::test::FoundLine> expected = vexa::test::ModelFound(file, text);
  vexa::UseInputFileRead(readAhead || mapped ? nullptr : Read);
  vexa::UseInputFileReadAt(readAhead ? ReadAt : nullptr);
  std::vector<vexa::test::FoundLine> found;
  try {
    vexa::OpenInputFile(DataFile().string());
    std::size_t position = 0;
    while (vexa::FindLine(text, position)) {
      std::string line;
      const bool leave = leaveEvery != 0 && found.size() % leaveEvery == 0;
      for (std::string_view piece; !(piece = vexa::ReadLinePiece()).empty();) {
        line.append(piece);
        if (leave) break;
      }
      if (found.size() >= expected.size()) Fail("more lines found than the model has");
      const vexa::test::FoundLine& want = expected[found.size()];
      if (position != want.position) Fail("line " + std::to_string(found.size()) + ": position");
      if (leave ? want.line.compare(0, line.size(), line) != 0 : line != want.line) {
        Fail("line " + std::to_string(found.size()) + ": its bytes");
      }
      found.push_back(want);
    }
    if (!vexa::EndOfFile()) Fail("not at the end after the last line");
    if (found.size() != expected.size()) Fail("fewer lines found than the model has");
  } catch (const vexa::Refusal& refusal) {
    const std::string message = refusal.what();
    if (failingRead == 0 ||
        message != "cannot read " + DataFile().string() + ": Input/output error") {
      Fail("refused: " + message);
    }
  }
  vexa::CloseFile();
  vexa::UseInputFileRead(nullptr);
  vexa::UseInputFileReadAt(nullptr);
  vexa::UseScanPath(vexa::DefaultScanPath());
  return 0;
}
