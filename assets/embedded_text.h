// The bytes of an embedded text file seen as text.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vexa {

inline std::string_view EmbeddedText(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace vexa
