// The terminal host's device: the machine's screen shown in the terminal the
// program runs in (kitty graphics, sixel, half blocks or text), its keys read in
// raw mode, under the real-time host (host/realtime_host.h), which does the
// pacing of the program, the cursor's blink, the host keys and the records.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "host/device.h"
#include "host/terminal/terminal_layout.h"

namespace vexa {

struct TerminalDeviceSettings {
  std::string programName;             // for the window's title while a capture is announced
  std::optional<TerminalMode> forced;  // VEXA_TERMINAL
};

// Takes the controlling terminal and asks it what it can do. Refuses
// (failure.h) where there is no terminal or it cannot be set to raw mode.
std::unique_ptr<Device> MakeTerminalDevice(TerminalDeviceSettings settings);

// VEXA_TERMINAL's check for the host table: refuses any value but a mode's name.
void CheckTerminalMode(const std::string& value);

}  // namespace vexa
