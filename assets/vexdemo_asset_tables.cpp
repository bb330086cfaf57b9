/*
 * Hands out the demo's embedded table text as a view, without copying it.
 */
#include "assets/asset_tables.h"
#include "assets/embedded_text.h"

namespace vexa {

extern const std::span<const std::uint8_t> kVexdemoTablesText;  // assets/vexdemo.txt

std::string_view VexdemoAssetTables() {
  return EmbeddedText(kVexdemoTablesText);
}

}  // namespace vexa
