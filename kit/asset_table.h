// The asset tables compiled into a program: text lines of "&HXXXX" items, read
// front to back through one forward-only position.
#pragma once

#include <cstdint>
#include <string_view>

#include "machine/services.h"

namespace vexa {

// The tables the program reads from; the read position starts at their first item.
void UseAssetTables(std::string_view text);

// The next word of the tables, advancing the read position by one.
std::uint16_t ReadAssetWord();

// A new image block of exactly n words filled from the next n items.
ImageBlock ReadAssetTable(int wordCount);

}  // namespace vexa
