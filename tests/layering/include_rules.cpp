#include "include_rules.h"

#include <algorithm>
#include <array>

namespace vexa::layering {
namespace {

// The folder a path starts with ("machine" for "machine/clock.h"), empty for none.
std::string_view TopFolder(std::string_view path) {
  const std::size_t slash = path.find('/');
  return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
}

bool StartsWith(std::string_view path, std::string_view prefix) {
  return path.substr(0, prefix.size()) == prefix;
}

// The host a path of host/ belongs to ("host/window/x.cpp" -> "window"), empty for
// the files of host/ itself.
std::string_view HostFolder(std::string_view path) {
  path.remove_prefix(std::string_view("host/").size());
  const std::size_t slash = path.find('/');
  return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
}

// The one file of host/ that includes the hosts' folders.
constexpr std::string_view kHostTable = "host/host_table.cpp";

bool IsProgramOrKit(std::string_view folder) {
  return folder == "kit" || folder == "finder" || folder == "demo";
}

// The layers below the hosts, which reach the OS only where a file is allowed to.
bool IsBelowTheHosts(std::string_view folder) {
  return folder == "machine" || folder == "assets" || IsProgramOrKit(folder);
}

// Headers through which code reaches the OS or the process, beyond the standard
// library's plain data and algorithms.
bool IsOsHeader(std::string_view header) {
  static constexpr std::array<std::string_view, 20> kOsHeaders = {
      "unistd.h", "fcntl.h", "dirent.h",   "spawn.h", "signal.h", "csignal",  "pthread.h",
      "poll.h",   "dlfcn.h", "termios.h",  "cstdio",  "stdio.h",  "iostream", "fstream",
      "thread",   "chrono",  "filesystem", "ctime",   "time.h",   "future"};
  return StartsWith(header, "sys/") ||
         std::find(kOsHeaders.begin(), kOsHeaders.end(), header) != kOsHeaders.end();
}

// Below the hosts, the only file that includes OS headers is the forbidden-call
// header, which declares what it forbids before it forbids it: it is the check,
// not a part of the machine. Everything else reaches the OS through the platform
// (machine/platform_link.h).
bool IsAllowedOsHeader(std::string_view file, std::string_view header) {
  static constexpr std::array<std::string_view, 4> kDeclaredFirst = {"stdio.h", "time.h", "cstdio",
                                                                     "ctime"};
  return file == "machine/forbidden_calls.h" &&
         std::find(kDeclaredFirst.begin(), kDeclaredFirst.end(), header) != kDeclaredFirst.end();
}

std::optional<std::string> ProjectHeaderViolation(std::string_view file, std::string_view header) {
  const std::string_view from = TopFolder(file);
  const std::string_view to = TopFolder(header);
  if (to.empty() || to == from) {
    // Each host is its own folder and a row of the host table: nothing else of
    // host/ knows it, and no host knows another.
    if (from == "host" && to == "host" && !HostFolder(header).empty() &&
        HostFolder(header) != HostFolder(file) && file != kHostTable) {
      return "a host's folder is included only by its own files and the host table (" +
             std::string(kHostTable) + ")";
    }
    return std::nullopt;
  }
  if (IsBelowTheHosts(from) && to == "host") {
    return "host/ is above " + std::string(from) +
           "/: the machine reaches the host only "
           "through machine/host_link.h, the kit and the programs not at all";
  }
  if ((from == "machine" || from == "kit" || from == "assets" || from == "host") &&
      (to == "finder" || to == "demo")) {
    return "the programs are above " + std::string(from) + "/";
  }
  if ((from == "finder" && to == "demo") || (from == "demo" && to == "finder")) {
    return "the two programs share only the kit and the assets";
  }
  if (from == "machine") return "machine/ includes only machine/ headers";
  if (from == "assets") return "assets/ includes only assets/ headers";
  if (IsProgramOrKit(from)) {
    if (header == "machine/services.h" || to == "kit" || to == "assets") return std::nullopt;
    return std::string(from) + "/ includes only kit/ and assets/ headers and machine/services.h";
  }
  if (from == "host" && to == "kit") return "the hosts do not know the kit";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> Violation(const Include& include) {
  const std::string_view file = include.file;
  const std::string_view header = include.header;
  if (header.find("SDL") != std::string_view::npos && !StartsWith(file, "host/window/")) {
    return "SDL is included only in host/window/";
  }
  if (include.angled) {
    if (IsBelowTheHosts(TopFolder(file)) && IsOsHeader(header) &&
        !IsAllowedOsHeader(file, header)) {
      return "<" + std::string(header) + "> reaches the OS: below host/ nothing does; the " +
             "platform brings files, printers and the time of day (machine/platform_link.h)";
    }
    return std::nullopt;
  }
  return ProjectHeaderViolation(file, header);
}

std::vector<Include> IncludesOf(const std::string& file, std::string_view text) {
  std::vector<Include> includes;
  int lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

    const auto skipBlanks = [&line] {
      while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    };
    skipBlanks();
    if (!line.starts_with('#')) continue;
    line.remove_prefix(1);
    skipBlanks();
    if (!line.starts_with("include")) continue;
    line.remove_prefix(std::string_view("include").size());
    skipBlanks();
    if (line.empty() || (line.front() != '"' && line.front() != '<')) continue;
    const char close = line.front() == '"' ? '"' : '>';
    const std::size_t closing = line.find(close, 1);
    if (closing == std::string_view::npos) continue;
    includes.push_back(
        {file, lineNumber, std::string(line.substr(1, closing - 1)), line.front() == '<'});
  }
  return includes;
}

}  // namespace vexa::layering
