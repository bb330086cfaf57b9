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
