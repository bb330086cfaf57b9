// Snapshots of the machine (VEXA_SNAPSHOTS), the same in every host: NNNN.json
// (what the screen holds), NNNN.attr (the graphics screen's attributes) and
// NNNN.png (what a person sees).
#pragma once

#include <filesystem>
#include <optional>

#include "host/snapshot_json.h"  // SnapshotEvent
#include "machine/host_link.h"

namespace vexa {

// Writes snapshot `number` of TheMachine() into `folder`. `seconds` is given for
// pauses, `exitStatus` for the end of the run. Refuses (failure.h) when a file
// cannot be written.
void WriteSnapshot(const std::filesystem::path& folder, int number, const char* event,
                   std::optional<int> seconds, std::optional<int> exitStatus);

}  // namespace vexa
