// The window host's device: a real SDL2 window, under the real-time host
// (host/realtime_host.h). Only the files of host/window/ include SDL.
#pragma once

#include <memory>
#include <string>

#include "host/device.h"

namespace vexa {

// Opens the window, titled after the program. Refuses (failure.h) when no display
// can be had, saying so and naming VEXA_VIDEO=headless.
std::unique_ptr<Device> MakeWindowDevice(const std::string& programName);

}  // namespace vexa
