/*
 * Puts the process-wide state of the machine, its services and both programs back to a known
 * start, one setter or assignment at a time. The order matters where one step uses what another
 * replaces: held lettering is settled before the machine is replaced. State added elsewhere needs
 * its own line here, or it leaks from one test into the next.
 */
#include "tests/support/run_state.h"

#include "demo/demo_state.h"
#include "finder/finder_state.h"
#include "host/posix_files.h"
#include "kit/asset_table.h"
#include "kit/glyph_table.h"
#include "machine/byte_scan.h"
#include "machine/emulated_time.h"
#include "machine/host_link.h"
#include "machine/input_file.h"
#include "machine/lettering.h"
#include "machine/machine.h"
#include "machine/platform_link.h"
#include "machine/printer.h"
#include "machine/services.h"
#include "machine/stop.h"
#include "machine/text_layer.h"

namespace vexa::test {

void ResetRunState() {
  InstallHost(nullptr);
  // Lettering held back is drawn on the old machine, not on the fresh one.
  SettleLettering();
  TheMachine() = PoweredOnMachine();
  StopTextLog();
  SetSpeed(Speed::kMax);
  ResetStopRequests();
  CloseFile();
  InstallFileSystem(nullptr);
  UseInputFileRead(nullptr);
  UseInputFileReadAt(nullptr);
  MapRegularFiles(true);
  UseTimeOfDay(nullptr);
  UseScanPath(DefaultScanPath());
  SetCharacterImages(CharacterImages{});
  UsePrinterTarget(nullptr);
  UseAssetTables({});
  for (int character = 0; character < 256; ++character) {
    SetGlyph(static_cast<unsigned char>(character), ImageBlock{});
  }
  finder::TheFinder() = finder::FinderState{};
  demo::TheDemo() = demo::DemoState{};
}

}  // namespace vexa::test
