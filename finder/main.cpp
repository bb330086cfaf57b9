// vexwin, the exchange finder.
#include "assets/asset_tables.h"
#include "display/run_program.h"
#include "finder/steps.h"
#include "kit/asset_table.h"

int main(int argc, char** argv) {
  // The tables are chosen first, because RunFinder's steps read from them and it never returns.
  return vexa::RunProgram("vexwin", argc, argv, [] {
    vexa::UseAssetTables(vexa::VexwinAssetTables());
    vexa::finder::RunFinder();
  });
}
