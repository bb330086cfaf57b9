// What the host itself answers on the command line before any program starts:
// --help (or -h) and --version, each only as the whole command line. Every other
// command line is the program's.
#pragma once

#include <string>

#include "machine/services.h"

namespace vexa {

enum class HostRequest { kRun, kHelp, kVersion };

HostRequest HostRequestFor(int argc, const char* const* argv);

// The whole --help text: the program's own part, then the host's settings, the
// window's keys and where to read more.
std::string HelpText(const Program& program);

// "vexwin 1.1.0".
std::string VersionText(const Program& program);

// Writes the answer to `request` (not kRun) to standard output; the exit status:
// 0, or 1 when standard output cannot take it.
int AnswerHostRequest(HostRequest request, const Program& program);

}  // namespace vexa
