// EndProgram unwinds to the runner, which closes the file, restores the text
// screen and ends the process with status 0.
#include "machine/failure.h"
#include "machine/lettering.h"
#include "machine/services.h"

namespace vexa {

void EndProgram() {
  SettleLettering();
  throw ProgramEnd{0};
}

}  // namespace vexa
