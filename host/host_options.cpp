#include "host/host_options.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string_view>

#include "host/host_table.h"

namespace vexa {
namespace {

constexpr char kHostHelp[] =
    "\n"
    "In the window: Alt+Enter or F11 toggles full screen, Ctrl+Shift+C copies\n"
    "what the screen says to the clipboard as text, Ctrl+F5 saves a screenshot\n"
    "(PNG), Ctrl+Shift+F5 (or Ctrl+Alt+F5) starts and stops a recording (GIF);\n"
    "both go to VEXA_CAPTURE. Closing the window ends the program.\n"
    "\n"
    "Settings (environment variables):\n";

// The settings after VEXA_VIDEO's lines (one for each host, from the host table).
constexpr char kSettingsHelp[] =
    "  VEXA_SPEED=authentic|max     emulated drawing time on (default) or off\n"
    "  VEXA_KEYS=SCRIPT             the keys to type, e.g. 'BOSTON{Enter}'\n"
    "  VEXA_SNAPSHOTS=DIR           a snapshot at every wait and at the end\n"
    "  VEXA_PRINTER=PATH|'|COMMAND' printer lines appended to a file, or each job\n"
    "                               piped into COMMAND, run by /bin/sh -c (the job\n"
    "                               on its input only); unset: lp\n"
    "  VEXA_RECORD=FILE.gif         records the whole run as an animated GIF\n"
    "  VEXA_CAPTURE=DIR             where screenshots and recordings go (default:\n"
    "                               capture/ in your pictures folder)\n"
    "  VEXA_TRANSCRIPT=FILE|-       every line of text the screen shows, as it\n"
    "                               appears, as plain lines (-: standard output)\n"
    "\n"
    "Exit status: 0 normal end, 1 a refused operation (said on standard error),\n"
    "2 the key script ran out.\n";

// A line for each host of this platform, its name then what it gives; the first
// is the default.
std::string HostsHelp() {
  std::string text;
  bool first = true;
  for (const HostRow* row : PlatformHosts()) {
    std::string line = "  VEXA_VIDEO=" + std::string(row->name);
    line.resize(std::max<std::size_t>(line.size() + 1, 31), ' ');
    line += row->help;
    if (first) line += " (default)";
    if (row->make == nullptr) line += " (not in this build)";
    text += line + '\n';
    first = false;
  }
  return text;
}

}  // namespace

HostRequest HostRequestFor(int argc, const char* const* argv) {
  if (argc != 2) return HostRequest::kRun;
  const std::string_view word = argv[1];
  if (word == "--help" || word == "-h") return HostRequest::kHelp;
  if (word == "--version") return HostRequest::kVersion;
  return HostRequest::kRun;
}

std::string HelpText(const Program& program) {
  std::string text = program.help;
  text += kHostHelp;
  text += HostsHelp();
  text += kSettingsHelp;
  text += "\nMore: man 6 ";
  text += program.name;
  text += ", or the README.\n";
  return text;
}

std::string VersionText(const Program& program) {
  return std::string(program.name) + " " + VEXA_VERSION + "\n";
}

int AnswerHostRequest(HostRequest request, const Program& program) {
  const std::string text = request == HostRequest::kHelp ? HelpText(program) : VersionText(program);
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (std::fflush(stdout) != 0 || !written) {
    std::perror(program.name);
    return 1;
  }
  return 0;
}

}  // namespace vexa
