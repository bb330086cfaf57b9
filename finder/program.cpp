// vexwin, the exchange finder: its asset tables, then the chain of its steps.
#include "assets/asset_tables.h"
#include "finder/steps.h"
#include "kit/asset_table.h"
#include "machine/services.h"

namespace vexa {
namespace {

void RunVexwin() {
  // RunStartUp takes the glyphs and the panel from these tables and PlayTitle the chip pictures,
  // so they must be chosen before the chain starts.
  UseAssetTables(VexwinAssetTables());
  // Does not return: the program ends inside the shut-down step.
  finder::RunFinder();
}

// The advice on commas follows from ReadInputItem: unquoted, ", NY" gives an empty item with the
// comma left over, so the line is refused, while quotes keep the comma in the query.
constexpr char kHelp[] =
    "vexwin, the exchange finder: looks up telephone exchange records in lum.dat.\n"
    "\n"
    "Usage: vexwin [/NOINTRO]\n"
    "       vexwin --help | -h | --version\n"
    "\n"
    "Run it in a folder that holds lum.dat (one record a line, CR LF line ends).\n"
    "/NOINTRO, in any letter case, skips the title.\n"
    "\n"
    "Keys:\n"
    "  at the prompt     type a switch name, prefix or city, then Enter; a query\n"
    "                    with a comma needs quotes (\", NY\"); QUIT ends the program;\n"
    "                    keys typed during the title are the start of the query\n"
    "  in the toolbox    Up and Down (cursor block) move the mark, Enter runs\n"
    "                    P-Print, N-New Search or Q-Quit; letters, Esc and the\n"
    "                    mouse do nothing on purpose\n"
    "\n"
    "Printing: VEXA_PRINTER chooses the printer. Unset, each job goes to the\n"
    "default printer through lp; where there is none, jobs are appended to\n"
    "vexwin-printout.txt in the working directory, or in your home folder where\n"
    "that takes no file (said once on standard error).\n";

}  // namespace

const Program kProgram{"vexwin", RunVexwin, kHelp};

}  // namespace vexa
