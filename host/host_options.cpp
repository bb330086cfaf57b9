/*
 * Answers a command line that asks for help or the version instead of a run, and builds the text
 * it prints. HostRequestFor classifies the arguments; AnswerHostRequest then picks HelpText or
 * VersionText, writes it to standard output and returns an exit status. The help joins the
 * program's own text, fixed blocks and lines generated from the host table, so a row added to that
 * table shows up here without an edit. Nothing is kept between calls.
 */
#include "host/host_options.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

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
    "In a terminal: Ctrl+C stops the program, Ctrl+Z suspends it; Ctrl+Shift+C\n"
    "(to the terminal's clipboard, as OSC 52), Ctrl+F5 and Ctrl+Shift+F5 as in\n"
    "the window where the terminal passes them on. The terminal is put back as\n"
    "it was however the program ends.\n"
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

// The column the settings' explanations start at, and the width of a line.
constexpr std::size_t kExplanationColumn = 31;
constexpr std::size_t kLineWidth = 78;

// A setting's line: `setting` then `explanation` from kExplanationColumn on (on a
// line of its own where the setting is longer), wrapped at blanks to kLineWidth.
std::string SettingLines(const std::string& setting, const std::string& explanation) {
  std::string text = setting;
  std::string line;
  // The extra 1 keeps at least one blank before the explanation: a setting of 30 characters still
  // shares its line, one of 31 gets a line to itself.
  if (text.size() + 1 > kExplanationColumn) {
    text += '\n';
  } else {
    line = text;
    text.clear();
  }
  std::size_t at = 0;
  while (at < explanation.size()) {
    // Pads the setting on the first pass; on later passes the line is empty, so this makes the
    // whole indent.
    line.resize(kExplanationColumn, ' ');
    std::size_t end = explanation.size();
    // An explanation has 78 - 31 = 47 columns. The search for a blank starts at index at + 47, one
    // past the last column, because the blank at a break is dropped: 47 characters followed by a
    // blank fill the line exactly.
    if (kExplanationColumn + end - at > kLineWidth) {
      end = explanation.rfind(' ', at + kLineWidth - kExplanationColumn);
      // No blank within reach: a word longer than 47 characters is left whole and overruns the
      // width, up to the next blank or the end.
      if (end == std::string::npos || end <= at) end = explanation.find(' ', at);
      if (end == std::string::npos) end = explanation.size();
    }
    line += explanation.substr(at, end - at);
    text += line + '\n';
    line.clear();
    at = end < explanation.size() ? end + 1 : end;
  }
  return text;
}

// A line for each host of this platform, its name then what it gives and where
// it is the default; then the hosts' own settings.
std::string HostsHelp() {
  std::string text;
  const std::vector<const HostRow*> rows = PlatformHosts();
  // Gathered apart so that the hosts' own settings follow the last VEXA_VIDEO line instead of
  // splitting that list.
  std::string ownSettings;
  for (const HostRow* row : rows) {
    std::string explanation(row->help);
    // A row's own condition takes precedence; the bare "(default)" goes only to the first row, and
    // only when it has no condition.
    if (!row->suitsHelp.empty()) {
      explanation += " (default " + std::string(row->suitsHelp) + ")";
    } else if (row == rows.front()) {
      explanation += " (default)";
    }
    if (row->make == nullptr) explanation += " (not in this build)";
    text += SettingLines("  VEXA_VIDEO=" + std::string(row->name), explanation);
    for (const HostOwnSetting& own : row->settings) {
      ownSettings += SettingLines("  " + std::string(own.name) + "=" + std::string(own.values),
                                  std::string(own.help));
    }
  }
  return text + ownSettings;
}

}  // namespace

HostRequest HostRequestFor(int argc, const char* const* argv) {
  // Only a sole argument can be a request. With more arguments, or an unknown word, the program
  // runs as usual.
  if (argc != 2) return HostRequest::kRun;
  const std::string_view word = argv[1];
  if (word == "--help" || word == "-h") return HostRequest::kHelp;
  if (word == "--version") return HostRequest::kVersion;
  return HostRequest::kRun;
}

std::string HelpText(const Program& program) {
  std::string text = program.help;
  // kHostHelp ends with the settings heading, so the host lines and then kSettingsHelp must come
  // straight after it.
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

// Any request other than kHelp gets the version text, so kRun has to be dealt with before calling
// this.
int AnswerHostRequest(HostRequest request, const Program& program) {
  const std::string text = request == HostRequest::kHelp ? HelpText(program) : VersionText(program);
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  // The output is buffered, so a full disk may show only at the flush. The flush stands first in
  // the test so that it runs even after a short write.
  if (std::fflush(stdout) != 0 || !written) {
    std::perror(program.name);
    return 1;
  }
  return 0;
}

}  // namespace vexa
