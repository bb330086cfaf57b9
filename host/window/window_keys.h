// The window's keyboard: SDL's key and text reports turned into what the PC
// keyboard reported. Used by window_host.cpp; SDL values pass as plain ints.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace vexa {

// The PC key (set-1 make code, extended flag, shift and lock state) for an SDL
// scancode and modifier state. None for keys that never reached a PC's key
// buffer: Shift, Ctrl, Alt and the locks only change the state other keys report.
std::optional<KeyPress> PcKeyFromSdl(int sdlScancode, int sdlModifiers);

// The characters of a piece of SDL's UTF-8 text input that code page 437 has (the
// others are dropped), in order; a byte that starts no well-formed UTF-8 sequence
// is dropped on its own.
std::vector<std::uint8_t> TextInputCharacters(std::string_view utf8);

}  // namespace vexa
