// The key traps of the three command keys: defined at start-up, enabled only
// while the command loop runs.
#pragma once

namespace vexa::finder {

inline constexpr int kTrapDown = 19;   // Down arrow of the cursor block
inline constexpr int kTrapUp = 20;     // Up arrow of the cursor block
inline constexpr int kTrapEnter = 21;  // Enter of the main keyboard

}  // namespace vexa::finder
