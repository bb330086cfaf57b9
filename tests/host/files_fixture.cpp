/*
 * Gives each test a temporary working directory and removes it afterwards, and can put a read
 * function that splits or interrupts reads under the input file. That function takes its settings
 * and call count from variables shared by the whole file, which UseReadWay sets before installing
 * it.
 */
#include "tests/host/files_fixture.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <vector>

#include "host/posix_files.h"
#include "host/read_ahead.h"
#include "machine/platform_link.h"
#include "tests/support/run_state.h"

namespace vexa::test {

void FilesTest::SetUp() {
  ResetRunState();
  InstallFileSystem(MakePosixFileSystem(StartReadAhead));
  std::string pattern = (std::filesystem::temp_directory_path() / "vexa-files-XXXXXX").string();
  // mkdtemp writes the final name over the X's, so it needs a writable buffer ending in a null.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  ASSERT_NE(mkdtemp(name.data()), nullptr);
  folder_ = name.data();
  previousDirectory_ = std::filesystem::current_path();
  std::filesystem::current_path(folder_);
}

void FilesTest::TearDown() {
  ResetRunState();
  std::filesystem::current_path(previousDirectory_);
  // A test may have taken permissions off the folder, and remove_all needs them to empty it.
  std::filesystem::permissions(folder_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add);
  std::filesystem::remove_all(folder_);
}

void FilesTest::WriteFile(const std::string& name, std::string_view bytes) const {
  std::ofstream out(folder_ / name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << name;
}

namespace {

ReadWay readWay{};
int reads = 0;

std::ptrdiff_t ReadTheWaySet(int descriptor, void* buffer, std::size_t size) {
  // With interruptEvery 5, calls 5, 10 and 15 fail without reading anything; 0 skips the count and
  // the division.
  if (readWay.interruptEvery > 0 && ++reads % readWay.interruptEvery == 0) {
    errno = EINTR;
    return -1;
  }
  if (readWay.pieceSize > 0 && size > readWay.pieceSize) size = readWay.pieceSize;
  return read(descriptor, buffer, size);
}

}  // namespace

void UseReadWay(const ReadWay& way) {
  readWay = way;
  reads = 0;
  UseInputFileRead(ReadTheWaySet);
}

}  // namespace vexa::test
