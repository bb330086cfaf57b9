// A fresh run state (tests/support/run_state.h) and a fresh working directory for
// each test, and a way to see what a service refused.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "machine/stop.h"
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

// The message of the Refusal that `action` ends in, or "(no refusal)".
std::string RefusalOf(const std::function<void()>& action);

// The signal of the stop that `action` ends in, or 0.
int StopOf(const std::function<void()>& action);

// Requests a stop by `signal` from another thread after `after`, as a signal
// handler would, unless destroyed first.
class StopLater {
 public:
  StopLater(int signal, std::chrono::milliseconds after);

 private:
  std::jthread thread_;
};

}  // namespace vexa::test
