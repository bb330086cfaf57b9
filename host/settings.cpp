/*
 * Gathers a run's settings into one HostSettings, taking each value through a lookup function the
 * caller passes. ReadHostSettings treats empty values as unset, fills in defaults and hands bad
 * values to Refuse, which does not return, so a HostSettings that comes back has passed its
 * checks. DefaultCaptureFolder works the same way on a lookup and a file reader, and so can run
 * without touching the real environment or disk. EnvironmentSetting, ReadWholeFile and the
 * terminal test in ThisProcessSurroundings are the parts that ask the system.
 */
#include "host/settings.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>

#include "host/host_table.h"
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
  // Copied out, since a later change to the environment may invalidate what getenv points to.
  return std::string(value);
}

HostSurroundings ThisProcessSurroundings(const SettingLookup& environment) {
  const auto set = [&environment](const char* name) {
    const auto value = environment(name);
    return value && !value->empty();
  };
  return {.display = set("DISPLAY") || set("WAYLAND_DISPLAY"),
          .terminal = isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1};
}

HostSettings ReadHostSettings(const SettingLookup& lookup, const HostSurroundings& surroundings) {
  const auto setting = [&lookup](const char* name) -> std::optional<std::string> {
    auto value = lookup(name);
    if (!value || value->empty()) return std::nullopt;
    return value;
  };
  HostSettings settings;
  const std::vector<const HostRow*> hosts = PlatformHosts();
  settings.video = setting("VEXA_VIDEO").value_or(std::string(DefaultHost(surroundings).name));
  // The default host's name passes through this check too, not only a name the user gave.
  if (FindHost(settings.video) == nullptr) {
    std::string names;
    for (std::size_t i = 0; i < hosts.size(); ++i) {
      // The last name is joined with " or ", the others with commas: three hosts read "a", "b" or
      // "c", two read "a" or "b".
      if (i > 0) names += i + 1 == hosts.size() ? " or " : ", ";
      names += Quoted(std::string(hosts[i]->name));
    }
    Refuse("VEXA_VIDEO must be " + names + ", not " + Quoted(settings.video));
  }
  const auto speed = setting("VEXA_SPEED").value_or("authentic");
  if (speed != "authentic" && speed != "max") {
    Refuse("VEXA_SPEED must be \"authentic\" or \"max\", not " + Quoted(speed));
  }
  settings.speed = speed == "max" ? Speed::kMax : Speed::kAuthentic;
  settings.keys = ParseKeyScript(setting("VEXA_KEYS").value_or(""));
  settings.printer = setting("VEXA_PRINTER");
  if (auto folder = setting("VEXA_SNAPSHOTS")) settings.snapshotFolder = std::move(*folder);
  if (auto file = setting("VEXA_RECORD")) settings.recordFile = std::move(*file);
  if (auto folder = setting("VEXA_CAPTURE")) settings.captureFolder = std::move(*folder);
  settings.transcript = setting("VEXA_TRANSCRIPT");
  // Every host's own, whichever host runs: a bad value is refused all the same.
  for (const HostRow* host : hosts) {
    for (const HostOwnSetting& own : host->settings) {
      auto value = setting(own.name);
      if (!value) continue;
      // The check has to come before the move below, which empties the value. A name listed by two
      // hosts is checked by each and stored once.
      if (own.check != nullptr) own.check(*value);
      settings.hostOwn.insert_or_assign(own.name, std::move(*value));
    }
  }
  return settings;
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace {

// The value of `name` in user-dirs.dirs text: NAME="$HOME/Pictures" lines, where
// $HOME stands for the home folder. Nullopt when no such line is there.
std::optional<std::string> UserDirectory(const std::string& text, const std::string& name,
                                         const std::string& home) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // A last line without a line end runs to the end of the text; the next start then lies past it
    // and ends the loop.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    const std::string prefix = name + "=\"";
    // The prefix itself ends in a quote, so a line that is nothing but the prefix also ends in
    // one. The length test turns it away; without it the length computed below would wrap around.
    if (!line.starts_with(prefix) || line.size() < prefix.size() + 1 || line.back() != '"') {
      continue;
    }
    std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    if (value.starts_with("$HOME")) value = home + value.substr(5);
    if (!value.empty()) return value;
  }
  return std::nullopt;
}

}  // namespace

std::filesystem::path DefaultCaptureFolder(const SettingLookup& environment,
                                           const FileReader& readFile) {
  const auto setting = [&environment](const char* name) -> std::optional<std::string> {
    auto value = environment(name);
    if (!value || value->empty()) return std::nullopt;
    return value;
  };
  // Without HOME the paths below are relative to the working directory.
  const std::string home = setting("HOME").value_or(".");
  std::filesystem::path pictures = std::filesystem::path(home) / "Pictures";
  if (auto folder = setting("XDG_PICTURES_DIR")) {
    pictures = *folder;
  } else {
    const std::filesystem::path config =
        setting("XDG_CONFIG_HOME").value_or((std::filesystem::path(home) / ".config").string());
    if (auto text = readFile(config / "user-dirs.dirs")) {
      if (auto listed = UserDirectory(*text, "XDG_PICTURES_DIR", home)) pictures = *listed;
    }
  }
  return pictures / "capture";
}

}  // namespace vexa
