// The window host: a real SDL2 window. Only host_window*.cpp include SDL.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "host/host.h"

namespace vexa {

struct WindowSettings {
  std::filesystem::path captureFolder;              // screenshots and key recordings
  std::optional<std::filesystem::path> recordFile;  // VEXA_RECORD: the whole run
};

// Opens the window, titled after the program. Refuses (failure.h) when no display
// can be had, saying so and naming VEXA_VIDEO=headless, or when the recording
// cannot be made.
std::unique_ptr<Host> MakeWindowHost(const std::string& programName, WindowSettings settings);

}  // namespace vexa
