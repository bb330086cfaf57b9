// Small hosts that bring keys the way a person would: at given times during a
// wait, or one scripted group per wake; with the machine fixture they run under.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/headless/headless_host.h"
#include "host/key_script.h"
#include "machine/clock.h"
#include "machine/emulated_time.h"
#include "machine/failure.h"
#include "machine/host_link.h"
#include "machine/keyboard.h"
#include "machine/machine.h"
#include "tests/support/machine_fixture.h"

namespace vexa::test {

// A key that arrives while the program waits, at a moment of the machine clock.
struct TimedKey {
  std::int64_t units = 0;
  KeyPress press;
  std::uint8_t character = 0;
};

// Wakes the waiting program at each key's time and delivers it; waits without
// a deadline end the run once the keys are used up, as headless runs do.
class TimedKeysHost : public Host {
 public:
  explicit TimedKeysHost(std::vector<TimedKey> keys) : keys_(std::move(keys)) {}

  void BeginWait(WaitKind, int) override { ++waitsBegun; }
  void Pace() override {}
  void WaitUntil(std::int64_t deadline) override {
    readingLineWhileWaiting = readingLineWhileWaiting || TheMachine().readingLine;
    if (next_ < keys_.size() && keys_[next_].units < deadline) {
      const TimedKey& key = keys_[next_++];
      AdvanceClockTo(key.units);
      DeliverKey(key.press);
      if (key.character != 0) DeliverCharacter(key.character);
      return;
    }
    if (deadline == kNoDeadline) throw ScriptExhausted{};
    AdvanceClockTo(deadline);
  }
  void Finish(EndKind, int) override {}

  int waitsBegun = 0;
  bool readingLineWhileWaiting = false;

 private:
  std::vector<TimedKey> keys_;
  std::size_t next_ = 0;
};

// Presses the groups of a key script through the real headless host, one group
// each time the program blocks, so every group is seen by a separate wake.
class GroupPerWakeHost : public Host {
 public:
  explicit GroupPerWakeHost(KeyScript keys)
      : groupsLeft_(keys.groups.empty() ? 0 : keys.groups.size() - 1) {
    HeadlessSettings settings;
    settings.keys = std::move(keys);
    headless_ = MakeHeadlessHost(std::move(settings));  // types group 0 ahead
  }
  explicit GroupPerWakeHost(const std::string& script) : GroupPerWakeHost(ParseKeyScript(script)) {}

  void BeginWait(WaitKind, int) override {}
  void Pace() override {}
  void WaitUntil(std::int64_t deadline) override {
    if (groupsLeft_ == 0) {
      headless_->WaitUntil(deadline);
      return;
    }
    --groupsLeft_;
    headless_->BeginWait(WaitKind::kReadLine, 0);
  }
  void Finish(EndKind, int) override {}

 private:
  std::size_t groupsLeft_;
  std::unique_ptr<Host> headless_;
};

// The strokes of a script, each in a group of its own.
inline KeyScript OneGroupPerStroke(const std::string& script) {
  KeyScript split;
  for (const auto& group : ParseKeyScript(script).groups) {
    for (const ScriptedStroke& stroke : group) split.groups.push_back({stroke});
  }
  return split;
}

inline KeyPress Key(int scanCode, bool extended = false) {
  KeyPress press;
  press.scanCode = scanCode;
  press.extended = extended;
  return press;
}

// Row r (1-based) of the text screen as its characters.
inline std::string TextRow(int row) {
  std::string characters;
  for (int column = 0; column < kTextColumns; ++column) {
    characters += static_cast<char>(TheMachine().text.cells[CellIndex(row - 1, column)].character);
  }
  return characters;
}

}  // namespace vexa::test
