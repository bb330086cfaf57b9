// The headless host: no window, a virtual clock, keys from a script, snapshots.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "host/host.h"
#include "host/key_script.h"

namespace vexa {

struct HeadlessSettings {
  KeyScript keys;                             // groups of keys, one group per wait
  std::optional<std::string> snapshotFolder;  // where NNNN.json, .attr and .png go
  std::optional<std::string> recordFile;      // a GIF of the whole run, on the virtual clock
};

std::unique_ptr<Host> MakeHeadlessHost(HeadlessSettings settings);

}  // namespace vexa
