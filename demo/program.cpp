// vexdemo, the self-running demonstration of the window kit.
#include "demo/demo.h"
#include "machine/services.h"

namespace vexa {
namespace {

// The adjacent literals join into one string, so each line must carry its own newline.
constexpr char kHelp[] =
    "vexdemo, a self-running demonstration of the VexaWin window kit: lettering,\n"
    "fades, windows, a pop-up menu, window styles, colour effects and credits.\n"
    "It runs for about a minute and ends by itself.\n"
    "\n"
    "Usage: vexdemo\n"
    "       vexdemo --help | -h | --version\n"
    "\n"
    "Keys: any key shortens the pause that is running, nothing else; to quit\n"
    "early, close the window (or press Ctrl+C in its terminal).\n";

}  // namespace

// RunDemo is [[noreturn]]: a run ends inside the credits scene, through EndProgram, and not by
// returning to whoever called it.
const Program kProgram{"vexdemo", demo::RunDemo, kHelp};

}  // namespace vexa
