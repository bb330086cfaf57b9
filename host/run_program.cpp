// The runner: host settings from the platform, the program run, and the end of
// the process. However the program ends (EndProgram, a refusal, the key script
// running out, anything unexpected) it comes back here as an exception, so the
// screen, the printer and the terminal are always put in order the same way.
#include "host/run_program.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "host/host.h"
#include "host/platform.h"
#include "host/settings.h"
#if VEXA_WINDOW_HOST
#include "host/window/refusal_box.h"
#endif
#include "machine/cp437.h"
#include "machine/emulated_time.h"
#include "machine/printer.h"
#include "machine/services.h"

namespace vexa {
namespace {

std::string JoinedArguments(int argc, char** argv) {
  std::string joined;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) joined += ' ';
    joined += argv[i];
  }
  return joined;
}

struct RunEnd {
  EndKind kind = EndKind::kExit;
  int status = 0;
  std::string failure;  // what was refused, for failures

  void Fail(std::string message) {
    kind = EndKind::kFailure;
    status = 1;
    failure = std::move(message);
  }
};

RunEnd RunEntry(const std::function<void()>& entry) {
  RunEnd end;
  try {
    entry();
    end.Fail("program ended without EndProgram");
  } catch (const ProgramEnd& programEnd) {
    end.status = programEnd.status;
  } catch (const ScriptExhausted&) {
    end.kind = EndKind::kExhausted;
    end.status = 2;
  } catch (const std::exception& error) {
    end.Fail(error.what());
  } catch (...) {
    end.Fail("unexpected failure");
  }
  return end;
}

// Runs one step of the ending; a refusal there makes the run a failure unless it
// already is one (the first failure is the one reported).
template <typename Step>
void EndingStep(RunEnd& end, Step step) {
  try {
    step();
  } catch (const std::exception& error) {
    if (end.kind != EndKind::kFailure) end.Fail(error.what());
  } catch (const ProgramEnd&) {
    // The window was closed while the run was already ending.
  }
}

// The closing text screen for the terminal: its non-blank rows, each without its
// trailing blanks.
std::string TextScreenForTerminal(const TextScreen& screen) {
  std::string out;
  for (int row = 0; row < kTextRows; ++row) {
    std::string line;
    std::size_t lineKeep = 0;
    for (int column = 0; column < kTextColumns; ++column) {
      const char32_t c = UnicodeFromCp437(screen.cells[CellIndex(row, column)].character);
      AppendUtf8(line, c);
      if (c != U' ') lineKeep = line.size();
    }
    if (lineKeep == 0) continue;
    line.resize(lineKeep);
    out += line + '\n';
  }
  return out;
}

// The refusal on standard error and, for a run meant for a window whose standard
// error nobody may be reading (started from a desktop launcher), in a message box.
void ReportFailure(const char* programName, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", programName, message.c_str());
#if VEXA_WINDOW_HOST
  if (PlatformSetting("VEXA_VIDEO").value_or("") != "headless") {
    ShowRefusalBoxUnlessTerminal(programName, message);
  }
#endif
}

}  // namespace

int RunProgram(const char* programName, int argc, char** argv, const std::function<void()>& entry) {
  TheMachine().commandLine = JoinedArguments(argc, argv);
  try {
    InstallHost(MakePlatformHost(programName, ReadHostSettings(PlatformSetting)));
  } catch (const std::exception& error) {
    ReportFailure(programName, error.what());
    return 1;
  }

  RunEnd end = RunEntry(entry);
  EndingStep(end, [] { EndPrintJob(); });
  EndingStep(end, [] { CloseFile(); });
  EndingStep(end, [&end] { TheHost().Finish(end.kind, end.status); });
  // The program's drawing is over: nothing more is paced or charged.
  SetSpeed(Speed::kMax);
  EndingStep(end, [] {
    if (TheMachine().mode != ScreenMode::kText) SetTextMode();
  });
  InstallHost(nullptr);

  const std::string closingScreen = TextScreenForTerminal(TheMachine().text);
  std::fwrite(closingScreen.data(), 1, closingScreen.size(), stdout);
  std::fflush(stdout);
  if (end.kind == EndKind::kFailure) ReportFailure(programName, end.failure);
  return end.status;
}

}  // namespace vexa
