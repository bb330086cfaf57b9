// The host settings of a run, the VEXA_* variables, read and checked before the
// program starts. Where they come from is the caller's: the environment on the
// desktop, the page's address in a browser.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "host/key_script.h"
#include "machine/emulated_time.h"

namespace vexa {

struct HostSettings {
  std::string video;                                    // VEXA_VIDEO: a host's name (host_table.h)
  Speed speed = Speed::kAuthentic;                      // VEXA_SPEED
  KeyScript keys;                                       // VEXA_KEYS
  std::optional<std::string> printer;                   // VEXA_PRINTER
  std::optional<std::filesystem::path> snapshotFolder;  // VEXA_SNAPSHOTS
  std::optional<std::filesystem::path> recordFile;      // VEXA_RECORD
  std::optional<std::filesystem::path> captureFolder;   // VEXA_CAPTURE
  std::optional<std::string> transcript;  // VEXA_TRANSCRIPT: a file, or "-" for standard output
  // The hosts' own settings (HostRow::settings) that are set, by name: VEXA_TERMINAL.
  std::map<std::string, std::string, std::less<>> hostOwn;
};

// What the choice of a host goes by where VEXA_VIDEO is unset (host_table.h).
struct HostSurroundings {
  bool display = false;   // DISPLAY or WAYLAND_DISPLAY is set
  bool terminal = false;  // standard input and output are a terminal
};

// The value of a setting by its name, nullopt when it is not set.
using SettingLookup = std::function<std::optional<std::string>(const char* name)>;

// A setting from the process environment.
std::optional<std::string> EnvironmentSetting(const char* name);

// Reads every setting through `lookup`, an empty value counting as unset, the
// hosts' own too (each checked by its host); an unset VEXA_VIDEO is the host for
// `surroundings` (DefaultHost, host_table.h). Refuses (services.h) a bad value,
// naming the setting and the value.
HostSettings ReadHostSettings(const SettingLookup& lookup,
                              const HostSurroundings& surroundings = {});

// The surroundings of this process: the display settings in `environment`, and
// whether its standard input and output are a terminal.
HostSurroundings ThisProcessSurroundings(const SettingLookup& environment);

// Reads a whole file; nullopt when it cannot.
using FileReader = std::function<std::optional<std::string>(const std::filesystem::path& file)>;

// A FileReader of the files of this machine.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file);

// Where screenshots and recordings go when VEXA_CAPTURE is unset: capture/ in the
// user's pictures folder, which is $XDG_PICTURES_DIR, else the XDG_PICTURES_DIR
// line of user-dirs.dirs (in $XDG_CONFIG_HOME, else ~/.config), else ~/Pictures.
std::filesystem::path DefaultCaptureFolder(const SettingLookup& environment,
                                           const FileReader& readFile);

}  // namespace vexa
