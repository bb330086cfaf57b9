// Code page 437: the character set of the screens, and its Unicode equivalents.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vexa {

char32_t UnicodeFromCp437(std::uint8_t character);
std::optional<std::uint8_t> Cp437FromUnicode(char32_t codePoint);
void AppendUtf8(std::string& out, char32_t codePoint);

// The 8 x 16 shapes of the 256 characters, 16 bytes each, bit 7 leftmost.
std::span<const std::uint8_t, 4096> VgaFont8x16();

}  // namespace vexa
