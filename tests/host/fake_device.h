// A device for the real-time host's tests: its clock moves only when the host
// sleeps on it (or when a test says time went by, as work would take it), input
// arrives at given moments, and everything the host asks of it is recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/device.h"
#include "machine/failure.h"

namespace vexa::test {

inline constexpr DeviceTime kMs = 1'000'000;
inline constexpr DeviceTime kSecond = 1000 * kMs;

// What the device was asked, for the test to look at after the host owns it.
struct FakeDeviceLog {
  struct Presented {
    DeviceTime at = 0;
    bool pixelsChanged = false;
    std::optional<CursorBox> cursor;
    int width = 0;
  };
  DeviceTime now = 0;
  std::deque<std::pair<DeviceTime, DeviceInput>> arriving;  // in time order
  std::vector<Presented> frames;
  std::vector<DeviceTime> sleptUntil;
  std::vector<std::string> announcements;
  int fullScreenToggles = 0;
  int waitsBegun = 0;
  int restores = 0;
  bool failPresent = false;                     // Present refuses, as a lost display does
  bool readsOut = false;                        // the device reads the screen out...
  std::vector<std::string> readOut;             // ...these words, in order
  std::vector<std::string> clipboard;           // every text put on it, in order
  std::optional<std::string> clipboardRefusal;  // why PutOnClipboard fails, if it does

  // Input that arrives `after` from now.
  void Arrives(DeviceTime after, DeviceInput input) { arriving.emplace_back(now + after, input); }
};

class FakeDevice final : public Device {
 public:
  FakeDevice(std::shared_ptr<FakeDeviceLog> log, TurnSource turns, bool blinksCursor = false)
      : log_(std::move(log)), turns_(turns), blinksCursor_(blinksCursor) {}

  TurnSource Turns() const override { return turns_; }
  bool BlinksCursor() const override { return blinksCursor_; }

  void Present(const Frame& frame) override {
    if (log_->failPresent) Refuse("lost the display: gone");
    log_->frames.push_back({log_->now, frame.pixelsChanged, frame.cursor, frame.picture.width});
  }

  DeviceTime Now() override { return log_->now; }

  Woken SleepUntil(DeviceTime until) override {
    log_->sleptUntil.push_back(until);
    if (!waiting_.empty()) return Woken::kInput;
    if (!log_->arriving.empty() && log_->arriving.front().first <= until) {
      log_->now = std::max(log_->now, log_->arriving.front().first);
      waiting_.push_back(log_->arriving.front().second);
      log_->arriving.pop_front();
      return Woken::kInput;
    }
    // Nothing can ever wake a sleep without an end: the test would hang.
    if (until == kNever) throw ScriptExhausted{};
    log_->now = std::max(log_->now, until);
    return Woken::kTime;
  }

  void Wake() override {}

  std::optional<DeviceInput> PollInput() override {
    while (!log_->arriving.empty() && log_->arriving.front().first <= log_->now) {
      waiting_.push_back(log_->arriving.front().second);
      log_->arriving.pop_front();
    }
    if (waiting_.empty()) return std::nullopt;
    const DeviceInput next = waiting_.front();
    waiting_.pop_front();
    return next;
  }

  void ToggleFullScreen() override { ++log_->fullScreenToggles; }
  void Announce(std::string_view message) override { log_->announcements.emplace_back(message); }
  bool ReadsOut() const override { return log_->readsOut; }
  void ReadOut(std::string_view words) override { log_->readOut.emplace_back(words); }
  std::optional<std::string> PutOnClipboard(std::string_view text) override {
    if (log_->clipboardRefusal) return log_->clipboardRefusal;
    log_->clipboard.emplace_back(text);
    return std::nullopt;
  }
  void WaitBegins(WaitKind, int) override { ++log_->waitsBegun; }
  void Restore() noexcept override { ++log_->restores; }

 private:
  std::shared_ptr<FakeDeviceLog> log_;
  TurnSource turns_;
  bool blinksCursor_;
  std::deque<DeviceInput> waiting_;
};

}  // namespace vexa::test
