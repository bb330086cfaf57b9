// How a call into the machine ended, for the tests of refusals and stops.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace vexa::test {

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
