// The hosts a program can run in, and the only list of them: VEXA_VIDEO names a
// row, and its parsing, its error message, --help, the manual pages (checked by a
// test) and the platform's choice of host all come from the table. A host is a
// folder of its own (host/<name>/) and one row here, in host_table.cpp, which is
// the one file of host/ that includes a host's folder.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "host/settings.h"

namespace vexa {

// What a build runs on: a host of another platform is never built into it.
enum class HostPlatform { kDesktop, kBrowser };

// A setting of a host's own (VEXA_TERMINAL), read with the others into
// HostSettings::hostOwn and listed in --help after the hosts.
struct HostOwnSetting {
  const char* name;
  std::string_view values;  // for --help: "kitty|sixel|blocks|text"
  std::string_view help;    // what it sets, in a few words, for --help
  // Refuses (services.h) a value the host does not take, naming the setting and
  // the value; null where any value is taken. Called for every run, whichever
  // host it has: a bad value is refused all the same.
  void (*check)(const std::string& value);
};

struct HostRow {
  std::string_view name;  // the value of VEXA_VIDEO
  std::string_view help;  // what a person gets, in a few words, for --help
  HostPlatform platform;
  // The host of a run, made from the run's settings (the printer and the speed are
  // set already); null when this build does not have it.
  std::unique_ptr<Host> (*make)(const std::string& programName, HostSettings settings);
  // Shows a refusal to the person besides the one line on standard error, for a
  // run whose standard error nobody may be reading (the window's message box);
  // null where the line is all. Called with no host installed.
  void (*reportRefusal)(const std::string& programName, const std::string& message);
  // The settings of its own; none for most.
  std::span<const HostOwnSetting> settings = {};
  // Whether this is the host to run in `surroundings` where VEXA_VIDEO is unset,
  // and where that is in a few words for --help ("with a display"); null: only
  // when VEXA_VIDEO names it (or as the platform's first, DefaultHost).
  bool (*suits)(const HostSurroundings& surroundings) = nullptr;
  std::string_view suitsHelp = {};
};

// Every row, built into this build or not.
std::span<const HostRow> HostTable();

// The platform of this build.
HostPlatform ThisPlatform();

// The rows of this build's platform, in the table's order.
std::vector<const HostRow*> PlatformHosts();

// The row a run gets where VEXA_VIDEO is unset: the first of this platform's
// that suits `surroundings`, else the platform's first.
const HostRow& DefaultHost(const HostSurroundings& surroundings);

// The row named `name`, of any platform; null for none.
const HostRow* FindHost(std::string_view name);

// The host `name` names (a row of the table, FindHost), with `settings`. Refuses
// (services.h) a host this build does not have, naming the setting and the hosts
// it has.
std::unique_ptr<Host> MakeHost(std::string_view name, const std::string& programName,
                               HostSettings settings);

// Shows `message` to the person as the host that VEXA_VIDEO names does (the
// default host for `surroundings` when `video` names none it has), beyond
// standard error.
void ReportRefusalToThePerson(const std::optional<std::string>& video,
                              const HostSurroundings& surroundings, const std::string& programName,
                              const std::string& message);

}  // namespace vexa
