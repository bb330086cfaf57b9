// The one entry point of both programs: reads the VEXA_* host settings, sets up
// the host VEXA_VIDEO names (host_table.h), runs the program and turns however it ended into
// the process's exit status (0 normal end, 1 a refused operation, 2 key script
// used up), with the closing text screen written to standard output.
#pragma once

#include <functional>

namespace vexa {

int RunProgram(const char* programName, int argc, char** argv, const std::function<void()>& entry);

}  // namespace vexa
