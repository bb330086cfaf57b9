// The web host's device: the machine on the page's <canvas> with the page's key
// events, under the real-time host (host/realtime_host.h), and the page's printer
// panel. The page's side of it (the canvas, the event queue, the timers) is
// web_host.js.
#pragma once

#include <memory>

#include "host/device.h"
#include "machine/printer.h"

namespace vexa {

std::unique_ptr<Device> MakeWebDevice();

// The page's printer panel: each print job, as it ends, appears as text under
// the canvas. Control bytes reach it as they are (a printer acts on them), the
// others as the code page's characters.
std::unique_ptr<PrinterTarget> MakePrinterPanel();

}  // namespace vexa
