// What a platform gives the runner: where the VEXA_* settings come from and the
// host they ask for. Each build links the one platform it runs on: the desktop
// (desktop_platform.cpp: the environment, the window or the headless host) or
// a browser (web/: the page's address and its canvas).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "host/host.h"
#include "host/settings.h"

namespace vexa {

// The value of a setting by its name (VEXA_SPEED...), nullopt when it is not set.
std::optional<std::string> PlatformSetting(const char* name);

// The host the settings ask for, with the printer and speed they set. Refuses
// (services.h) what the platform cannot do, naming the setting.
std::unique_ptr<Host> MakePlatformHost(const char* programName, HostSettings settings);

}  // namespace vexa
