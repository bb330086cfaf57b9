/*
 * Turns the way a call ended into a value that a test can compare, with a fixed value for a normal
 * return; exceptions of other types pass through.
 */
#include "tests/support/endings.h"

#include <condition_variable>
#include <mutex>

#include "machine/failure.h"
#include "machine/stop.h"

namespace vexa::test {

std::string RefusalOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Refusal& refusal) {
    return refusal.what();
  }
  return "(no refusal)";
}

int StopOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Stopped& stopped) {
    return stopped.signalNumber;
  }
  return 0;
}

StopLater::StopLater(int signal, std::chrono::milliseconds after)
    : thread_([signal, after](std::stop_token stop) {
        std::mutex mutex;
        std::condition_variable_any never;
        std::unique_lock lock(mutex);
        // The predicate never holds, so wait_for returns false on timeout and on destruction
        // alike; stop_requested tells them apart.
        if (!never.wait_for(lock, stop, after, [] { return false; }) && !stop.stop_requested()) {
          RequestStop(signal);
        }
      }) {}

}  // namespace vexa::test
