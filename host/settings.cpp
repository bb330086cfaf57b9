#include "host/settings.h"

#include <cstdlib>
#include <utility>

#include "machine/services.h"

namespace vexa {
namespace {

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

}  // namespace

std::optional<std::string> EnvironmentSetting(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

HostSettings ReadHostSettings(const SettingLookup& lookup) {
  const auto setting = [&lookup](const char* name) -> std::optional<std::string> {
    auto value = lookup(name);
    if (!value || value->empty()) return std::nullopt;
    return value;
  };
  HostSettings settings;
  const auto video = setting("VEXA_VIDEO").value_or("window");
  if (video != "window" && video != "headless") {
    Refuse("VEXA_VIDEO must be \"window\" or \"headless\", not " + Quoted(video));
  }
  settings.video = video == "window" ? Video::kWindow : Video::kHeadless;
  const auto speed = setting("VEXA_SPEED").value_or("authentic");
  if (speed != "authentic" && speed != "max") {
    Refuse("VEXA_SPEED must be \"authentic\" or \"max\", not " + Quoted(speed));
  }
  settings.speed = speed == "max" ? Speed::kMax : Speed::kAuthentic;
  settings.keys = ParseKeyScript(setting("VEXA_KEYS").value_or(""));
  settings.printer = setting("VEXA_PRINTER");
  if (auto folder = setting("VEXA_SNAPSHOTS")) settings.snapshotFolder = std::move(*folder);
  return settings;
}

}  // namespace vexa
