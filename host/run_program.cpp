// The runner: host settings from the platform, the program run, and the end of
// the process. However the program ends (EndProgram, a refusal, the key script
// running out, a stop from outside, anything unexpected) it comes back here as an
// exception, so the screen, the printer and the terminal are always put in order
// the same way.
#include "host/run_program.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "host/host.h"
#include "host/host_table.h"
#include "host/platform.h"
#include "host/settings.h"
#include "host/stop_signals.h"
#include "host/text_screen.h"
#include "machine/emulated_time.h"
#include "machine/printer.h"
#include "machine/services.h"
#include "machine/stop.h"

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
  int signal = 0;       // the signal that stopped the run, 0 for none

  void Fail(std::string message) {
    kind = EndKind::kFailure;
    status = signal != 0 ? 128 + signal : 1;
    failure = std::move(message);
  }

  // A stop by a signal sets the status whatever else happened; a closed window
  // (signal 0) ends the run as EndProgram would.
  void Stop(int stopSignal) {
    if (kind != EndKind::kFailure) kind = EndKind::kStopped;
    if (stopSignal != 0 && signal == 0) {
      signal = stopSignal;
      status = 128 + stopSignal;
    }
  }
};

RunEnd RunEntry(const std::function<void()>& entry) {
  RunEnd end;
  try {
    entry();
    end.Fail("program ended without EndProgram");
  } catch (const ProgramEnd& programEnd) {
    end.status = programEnd.status;
  } catch (const Stopped& stopped) {
    end.Stop(stopped.signalNumber);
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
// already is one (the first failure is the one reported), and a stop signal there
// stops it.
template <typename Step>
void EndingStep(RunEnd& end, Step step) {
  try {
    step();
  } catch (const std::exception& error) {
    if (end.kind != EndKind::kFailure) end.Fail(error.what());
  } catch (const Stopped& stopped) {
    // A window closed while the run is already ending changes nothing.
    if (stopped.signalNumber != 0) end.Stop(stopped.signalNumber);
  } catch (const ProgramEnd&) {
  }
}

// The refusal on standard error and, where the host shows refusals to the person
// too (a window whose standard error nobody may be reading), there.
void ReportFailure(const char* programName, const HostSurroundings& surroundings,
                   const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", programName, message.c_str());
  ReportRefusalToThePerson(PlatformSetting("VEXA_VIDEO"), surroundings, programName, message);
}

}  // namespace

int RunProgram(const char* programName, int argc, char** argv, const std::function<void()>& entry) {
  CatchStopSignals();
  TheMachine().commandLine = JoinedArguments(argc, argv);
  const HostSurroundings surroundings = ThisProcessSurroundings(PlatformSetting);
  // A transcript on standard output has the closing screen already, as its last lines.
  bool transcriptIsOutput = false;
  try {
    HostSettings settings = ReadHostSettings(PlatformSetting, surroundings);
    transcriptIsOutput = settings.transcript == "-";
    InstallHost(MakePlatformHost(programName, std::move(settings)));
  } catch (const std::exception& error) {
    // Bad settings, or no window: the program has not started.
    InstallHost(nullptr);
    ReportFailure(programName, surroundings, error.what());
    if (StopSignal() != 0) EndBySignal(StopSignal());
    return 1;
  }

  RunEnd end = RunEntry(entry);
  // Only a text screen that the program left showing stays in the terminal: the
  // text screen behind a graphics screen is stale.
  const bool textShowing = TheMachine().mode == ScreenMode::kText;
  // Only a job that EndProgram found running is complete; any other ending cut it short.
  if (end.kind == EndKind::kExit) {
    EndingStep(end, [] { EndPrintJob(); });
  } else {
    AbandonPrintJob();
  }
  EndingStep(end, [] { CloseFile(); });
  EndingStep(end, [&end] { TheHost().Finish(end.kind, end.status); });
  // The program's drawing is over: nothing more is paced or charged.
  SetSpeed(Speed::kMax);
  EndingStep(end, [] {
    if (TheMachine().mode != ScreenMode::kText) SetTextMode();
  });
  InstallHost(nullptr);

  if (textShowing && !transcriptIsOutput) {
    const std::string closingScreen = ClosingTextScreen(TheMachine().text);
    const int error = WriteAllUnlessStopped(STDOUT_FILENO, closingScreen);
    // After a hangup the terminal is gone: that it takes no closing screen is
    // what the hangup said, not a failure of its own.
    const bool terminalGone = error == EIO && end.signal == SIGHUP;
    if (error != 0 && !terminalGone && end.kind != EndKind::kFailure) {
      end.Fail(std::string("cannot write the closing screen to standard output: ") +
               std::strerror(error));
    }
  }
  if (end.kind == EndKind::kFailure) ReportFailure(programName, surroundings, end.failure);
  // A stop signal, also one that came while the run was ending, ends the process.
  if (StopSignal() != 0) EndBySignal(StopSignal());
  return end.status;
}

}  // namespace vexa
