// The real-time host: the one Host of every real device (a window, a web page, a
// terminal), keeping the machine to real time. The headless host is the other
// policy, a virtual clock (host/headless/).
//
// What it does, once for every device:
//   - the clock: real time (the device's) and clock units map one to the other
//     exactly, from the moment the host starts; the machine may run ahead of real
//     time by one 60 Hz frame and no more, and drawing that took longer than its
//     emulated cost banks no time to race through later;
//   - every wait starts at real time, so a pause lasts its ticks of real time from
//     the moment it begins, at either speed;
//   - frames: one at every wait and, while the program draws, at most one a 60 Hz
//     frame, each shown after the pacing sleep, so it shows the screen as the step
//     that took the time left it; the line cursor blinks at 2 Hz, starting shown
//     with every new frame;
//   - input: the host keys first (Alt+Enter and F11 full screen, Ctrl+Shift+C
//     copies what the screen says as text to the device's clipboard, the
//     capture's Ctrl+F5 and Ctrl+Alt+F5), the rest to the machine;
//   - VEXA_KEYS typed as a headless run types it, a group as each wait begins and
//     a group too long for the keyboard queue as the program takes its keys; the
//     person at the keyboard types too, and takes over when the script is used up;
//   - what changed on the screen, in words, to a device that reads it out
//     (Device::ReadsOut; host/screen_words.h), with every frame and wait;
//   - VEXA_SNAPSHOTS at every wait and at the end, the same files as headless;
//     VEXA_RECORD and the capture keys (RunRecords, host/capture.h);
//   - the host's turn while the program runs without waiting, from where the
//     device can have it (TurnSource);
//   - a stop signal wakes any sleep at once; closing the device ends the run as
//     EndProgram would (status 0).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/device.h"
#include "host/host.h"
#include "host/key_script.h"
#include "machine/clock.h"

namespace vexa {

// The machine may run ahead of real time by one 60 Hz frame, no more.
inline constexpr std::int64_t kFrameUnits = kUnitsPerSecond / 60;

// What a run leaves in files, where the platform has them: the snapshots,
// VEXA_RECORD, and the capture keys' screenshots and recordings (host/capture.h).
class RunRecords {
 public:
  virtual ~RunRecords() = default;

  // A wait begins, its screen just shown (a snapshot).
  virtual void WaitBegins(WaitKind kind, int seconds) = 0;

  // The capture keys: true when `press` was one of them, and is taken.
  virtual bool TakeKey(const KeyPress& press, bool repeat) = 0;

  // After every frame the host showed.
  virtual void FrameShown() = 0;

  // The run ends, its last screen just shown: every recording is completed, then
  // the last snapshot taken.
  virtual void RunEnds(EndKind kind, int status) = 0;
};

// What the records get from the host: the machine clock as the host sees it
// (during a wait the machine's own clock stands still until the wait ends, while
// real time goes on), and a way to show the person a message beside standard
// error (the device's Announce, for two seconds).
struct RecordHooks {
  std::function<std::int64_t()> now;
  std::function<void(const std::string& message)> announce;
};

struct RealtimeSettings {
  KeyScript keys;  // VEXA_KEYS
  // Says what the host announces (a copy) beside the device's announcement, as the
  // capture's are said on standard error; none: the device's announcement alone.
  std::function<void(const std::string& message)> tell;
  // A wait that only a key could end, with none of the script's keys left to type
  // at it, ends the run as the headless host does (ScriptExhausted, status 2)
  // instead of waiting for the person: for test drivers.
  bool endWhenKeysRunOut = false;
  // Makes the run's records as the host starts; none: the run leaves no files
  // (a browser has none), and the capture keys reach the program.
  std::function<std::unique_ptr<RunRecords>(RecordHooks hooks)> records;
};

// The host over `device`, which it restores as it is taken down. Shows the first
// frame. Refuses (failure.h) what making the records refuses (VEXA_RECORD).
std::unique_ptr<Host> MakeRealtimeHost(std::unique_ptr<Device> device, RealtimeSettings settings);

// The mapping of the device's clock to clock units, exact in integers both ways:
// `start` on the device's clock is `startUnits` on the machine clock.
class RealtimeClock {
 public:
  RealtimeClock(DeviceTime start, std::int64_t startUnits)
      : start_(start), startUnits_(startUnits) {}

  // The clock units at `time`, rounded down.
  std::int64_t UnitsAt(DeviceTime time) const;

  // The first moment whose UnitsAt is at least `units`.
  DeviceTime TimeOf(std::int64_t units) const;

 private:
  DeviceTime start_;
  std::int64_t startUnits_;
};

}  // namespace vexa
