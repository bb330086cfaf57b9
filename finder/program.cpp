// vexwin, the exchange finder: its asset tables, then the chain of its steps.
#include "assets/asset_tables.h"
#include "finder/steps.h"
#include "kit/asset_table.h"
#include "machine/services.h"

namespace vexa {
namespace {

void RunVexwin() {
  UseAssetTables(VexwinAssetTables());
  finder::RunFinder();
}

}  // namespace

const Program kProgram{"vexwin", RunVexwin};

}  // namespace vexa
