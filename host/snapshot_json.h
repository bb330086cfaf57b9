// What a snapshot says of the machine as JSON, the same in every host (the
// desktop's NNNN.json, host/snapshot.h; the page's snapshot events).
#pragma once

#include <optional>
#include <string>

#include "machine/host_link.h"
#include "machine/machine.h"

namespace vexa {

// The event a snapshot names: "pause", "readline", "waitkeytrap" as a wait
// begins; "exit", "failure", "exhausted", "stopped" at the end.
const char* SnapshotEvent(WaitKind kind);
const char* SnapshotEvent(EndKind kind);

// The JSON of a snapshot of `machine`. `seconds` is given for pauses,
// `exitStatus` for the end of the run.
std::string SnapshotJson(const Machine& machine, const char* event, std::optional<int> seconds,
                         std::optional<int> exitStatus);

}  // namespace vexa
