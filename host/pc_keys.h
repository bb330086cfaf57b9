// The keys of the PC keyboard by the names other keyboards give the same physical
// keys: the USB HID keyboard usage (SDL's scancodes have the same values) and the
// DOM's KeyboardEvent.code. A host that reads keys by place looks them up here
// and adds only the shift and lock state it was told.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace vexa {

// A key as the PC keyboard sent it: its set-1 make code, and whether the E0
// prefix came first.
struct PcKeyCode {
  int scanCode = 0;
  bool extended = false;
  friend bool operator==(const PcKeyCode&, const PcKeyCode&) = default;
};

struct PcKeyName {
  int usbUsage;              // USB HID usage page 7 (keyboard)
  std::string_view domCode;  // KeyboardEvent.code; empty where the DOM has no name of its own
  int scanCode;
  bool extended;
};

// Every key a PC keyboard had, except Shift, Ctrl, Alt and the locks: those only
// change the state that other keys report, and never reach the key buffer.
std::span<const PcKeyName> PcKeyNames();

// The PC key of a USB usage or a DOM code; none for keys no PC keyboard had.
std::optional<PcKeyCode> PcKeyForUsbUsage(int usage);
std::optional<PcKeyCode> PcKeyForDomCode(std::string_view code);

}  // namespace vexa
