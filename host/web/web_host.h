// The web host's device: the machine on the page's <canvas> with the page's key
// events, under the real-time host (host/realtime_host.h), and the page's printer
// panel. The page's side of it (the canvas, the event queue, the timers) is
// web_host.js.
#pragma once

#include <memory>

#include "host/device.h"
#include "host/host.h"
#include "host/key_script.h"
#include "host/settings.h"
#include "machine/printer.h"

namespace vexa {

std::unique_ptr<Device> MakeWebDevice();

// What a run in the page is set up with: the key script, and for test drivers,
// the headless host's ways of ending and telling.
struct WebHostSettings {
  KeyScript keys;  // VEXA_KEYS
  // VEXA_KEYS_END=end: once the script is used up, a wait that only a key could
  // end ends the run with status 2, as headless; else the keyboard is the person's.
  bool endWhenKeysRunOut = false;
  // VEXA_SNAPSHOTS=events: the headless host's snapshots, told to the page.
  bool snapshotEvents = false;
};

// The real-time host over the web device.
std::unique_ptr<Host> MakeWebHost(WebHostSettings settings);

// The web host as the page's settings make it (web_platform.cpp): the host
// table's row for the page.
std::unique_ptr<Host> MakePageHost(HostSettings settings);

// The page's printer panel: each print job, as it ends, appears as text under
// the canvas. Control bytes reach it as they are (a printer acts on them), the
// others as the code page's characters. One that `refuses` refuses every job, as
// a printer that fails does on the desktop (VEXA_PRINTER=refuse).
std::unique_ptr<PrinterTarget> MakePrinterPanel(bool refuses);

}  // namespace vexa
