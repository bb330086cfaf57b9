// The window host: a real SDL2 window. Only host_window*.cpp include SDL.
#pragma once

#include <memory>
#include <string>

#include "host/host.h"

namespace vexa {

// Opens the window, titled after the program. Refuses (failure.h) when no display
// can be had, saying so and naming VEXA_VIDEO=headless.
std::unique_ptr<Host> MakeWindowHost(const std::string& programName);

}  // namespace vexa
