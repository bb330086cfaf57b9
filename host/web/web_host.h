// The web host: the machine on the page's <canvas>, paced against real time, with
// the page's key events fed into it, and the page's printer panel. The page's side
// of it (the canvas, the event queue, the timers) is web_host.js.
#pragma once

#include <memory>

#include "host/host.h"
#include "host/key_script.h"
#include "machine/printer.h"

namespace vexa {

// The host of a run in the page. `keys` (from the page's address) is typed as a
// headless run types it, one group as each wait begins; the person at the
// keyboard types too, and a run waits for them when the script is used up.
std::unique_ptr<Host> MakeWebHost(KeyScript keys);

// The page's printer panel: each print job, as it ends, appears as text under
// the canvas. Control bytes reach it as they are (a printer acts on them), the
// others as the code page's characters.
std::unique_ptr<PrinterTarget> MakePrinterPanel();

}  // namespace vexa
