// The tests of the platform's files and printers: a fresh run state
// (tests/support/run_state.h) with the POSIX file system installed, and a fresh
// working directory, for each test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "tests/support/endings.h"
#include "tests/support/scenario.h"

namespace vexa::test {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes `bytes` to `name` in the working directory.
  void WriteFile(const std::string& name, std::string_view bytes) const;

  std::filesystem::path folder_;  // the working directory while the test runs

 private:
  std::filesystem::path previousDirectory_;
};

// How the input file is read: in pieces of at most `pieceSize` bytes (0: as
// read(2) gives them), every `interruptEvery`th read interrupted first (0: none).
struct ReadWay {
  const char* what;
  std::size_t pieceSize;
  int interruptEvery;
};
inline constexpr ReadWay kReadWays[] = {
    {"as read(2) gives them", 0, 0},   {"a byte at a time", 1, 0},
    {"2 bytes at a time", 2, 0},       {"3 bytes at a time, every 5th read interrupted", 3, 5},
    {"4093 bytes at a time", 4093, 0},
};
// Until the test ends (the run-state reset puts read(2) back).
void UseReadWay(const ReadWay& way);

}  // namespace vexa::test
