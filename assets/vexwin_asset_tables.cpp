/*
 * Gives vexwin's embedded table bytes as text that the caller does not own.
 */
#include "assets/asset_tables.h"
#include "assets/embedded_text.h"

namespace vexa {

extern const std::span<const std::uint8_t> kVexwinTablesText;  // assets/vexwin.txt

std::string_view VexwinAssetTables() {
  return EmbeddedText(kVexwinTablesText);
}

}  // namespace vexa
