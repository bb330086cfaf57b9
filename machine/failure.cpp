#include "machine/failure.h"

#include "machine/lettering.h"
#include "machine/services.h"

namespace vexa {

// A refusal ends the run: whoever looks at the machine next (the runner, the
// host's last frame and snapshot) sees it as drawn.
void Refuse(const std::string& message) {
  SettleLettering();
  throw Refusal(message);
}

}  // namespace vexa
