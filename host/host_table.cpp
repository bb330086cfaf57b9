// The table of hosts. The build says which hosts it has (VEXA_WINDOW_HOST,
// VEXA_TERMINAL_HOST, VEXA_HEADLESS_HOST, VEXA_WEB_HOST, from host/CMakeLists.txt);
// this is the one file that asks.
#include "host/host_table.h"

#include <cstdio>
#include <iterator>
#include <utility>

#include "host/realtime_host.h"
#include "machine/services.h"
#if VEXA_HEADLESS_HOST
#include "host/headless/headless_host.h"
#endif
#if VEXA_WINDOW_HOST || VEXA_TERMINAL_HOST
#include "host/capture.h"
#include "host/platform.h"
#endif
#if VEXA_WINDOW_HOST
#include "host/window/refusal_box.h"
#include "host/window/window_host.h"
#endif
#if VEXA_TERMINAL_HOST
#include "host/terminal/terminal_device.h"
#include "host/terminal/terminal_layout.h"
#endif
#if VEXA_WEB_HOST
#include "host/web/web_host.h"
#endif

namespace vexa {
namespace {

#if VEXA_WINDOW_HOST || VEXA_TERMINAL_HOST
// A real host on the desktop: the settings' snapshots, recording and capture keys.
RealtimeSettings OnTheDesktop(const std::string& programName, HostSettings settings) {
  // Each field is moved out of `settings` at most once; this function took it by value, so the
  // caller's copy is not touched.
  CaptureSettings capture;
  capture.programName = programName;
  // A folder given in the settings wins. Otherwise DefaultCaptureFolder works one out, and it is
  // handed the means to read settings and files instead of reaching for them itself.
  capture.captureFolder = settings.captureFolder
                              ? *settings.captureFolder
                              : DefaultCaptureFolder(PlatformSetting, ReadWholeFile);
  capture.recordFile = std::move(settings.recordFile);
  capture.snapshotFolder = std::move(settings.snapshotFolder);
  RealtimeSettings realtime;
  realtime.keys = std::move(settings.keys);
  // The name is captured by copy because the lambda leaves with the returned settings, after the
  // reference parameter may have ended.
  realtime.tell = [programName](const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", programName.c_str(), message.c_str());
  };
  // The closure owns the capture settings and passes them on without moving them, so a second call
  // would still find them whole.
  realtime.records = [capture = std::move(capture)](RecordHooks hooks) {
    return std::make_unique<Capture>(capture, std::move(hooks));
  };
  return realtime;
}
#endif

#if VEXA_WINDOW_HOST
std::unique_ptr<Host> MakeWindow(const std::string& programName, HostSettings settings) {
  auto device = MakeWindowDevice(programName);
  return MakeRealtimeHost(std::move(device), OnTheDesktop(programName, std::move(settings)));
}

// Gives the refusal box the exact signature that HostRow::reportRefusal points to.
void ShowRefusalBox(const std::string& programName, const std::string& message) {
  ShowRefusalBoxUnlessTerminal(programName, message);
}
#endif

#if VEXA_TERMINAL_HOST
std::unique_ptr<Host> MakeTerminal(const std::string& programName, HostSettings settings) {
  TerminalDeviceSettings terminal{.programName = programName, .forced = std::nullopt};
  // This lookup must come before `settings` is moved from below. With VEXA_TERMINAL unset,
  // `forced` stays nullopt and no mode is imposed on the device.
  if (const auto mode = settings.hostOwn.find("VEXA_TERMINAL"); mode != settings.hostOwn.end()) {
    terminal.forced = ReadTerminalMode(mode->second);
  }
  auto device = MakeTerminalDevice(std::move(terminal));
  return MakeRealtimeHost(std::move(device), OnTheDesktop(programName, std::move(settings)));
}
#endif

#if VEXA_HEADLESS_HOST
// Only the keys, the snapshot folder and the record file are carried over; the program's name, the
// capture folder and the hosts' own settings are not used here.
std::unique_ptr<Host> MakeHeadless(const std::string&, HostSettings settings) {
  HeadlessSettings headless;
  headless.keys = std::move(settings.keys);
  // An unset path leaves the field of HeadlessSettings at its own default instead of overwriting
  // it.
  if (settings.snapshotFolder) headless.snapshotFolder = settings.snapshotFolder->string();
  if (settings.recordFile) headless.recordFile = settings.recordFile->string();
  return MakeHeadlessHost(std::move(headless));
}
#endif

#if VEXA_WEB_HOST
// The page writes no files: its platform refuses the settings that name them.
std::unique_ptr<Host> MakeWeb(const std::string&, HostSettings settings) {
  return MakePageHost(std::move(settings));
}
#endif

#if VEXA_WINDOW_HOST
// Every host gets a constant whether it is built in or not, so kHosts below needs no conditions of
// its own and keeps the same rows in every build.
constexpr auto kWindow = &MakeWindow;
constexpr auto kWindowRefusal = &ShowRefusalBox;
#else
// A bare nullptr under `auto` would have the type nullptr_t; decltype gives the constant the type
// of the row's function pointer.
constexpr decltype(HostRow::make) kWindow = nullptr;
constexpr decltype(HostRow::reportRefusal) kWindowRefusal = nullptr;
#endif
#if VEXA_TERMINAL_HOST
constexpr auto kTerminal = &MakeTerminal;
constexpr auto kTerminalModeCheck = &CheckTerminalMode;
#else
constexpr decltype(HostRow::make) kTerminal = nullptr;
// With a null check, a build without the terminal host takes any value of VEXA_TERMINAL.
constexpr decltype(HostOwnSetting::check) kTerminalModeCheck = nullptr;
#endif
#if VEXA_HEADLESS_HOST
constexpr auto kHeadless = &MakeHeadless;
#else
constexpr decltype(HostRow::make) kHeadless = nullptr;
#endif
#if VEXA_WEB_HOST
constexpr auto kWeb = &MakeWeb;
// This constant decides which rows PlatformHosts returns: a web build sees only "web", a desktop
// build the other three.
constexpr HostPlatform kThisPlatform = HostPlatform::kBrowser;
#else
constexpr decltype(HostRow::make) kWeb = nullptr;
constexpr HostPlatform kThisPlatform = HostPlatform::kDesktop;
#endif

// The terminal's row keeps a span over this array, so it must live as long as kHosts does.
constexpr HostOwnSetting kTerminalSettings[] = {
    {"VEXA_TERMINAL", "kitty|sixel|blocks|text",
     "how the terminal shows the graphics screen: kitty graphics, sixel, half blocks or not at "
     "all (default: the best the terminal says it can show)",
     kTerminalModeCheck},
};

bool WithADisplay(const HostSurroundings& surroundings) {
  return surroundings.display;
}

// The display is tested first, so a run with both a display and a terminal suits the window and
// not this row.
bool InATerminalWithoutADisplay(const HostSurroundings& surroundings) {
  return !surroundings.display && surroundings.terminal;
}

// Where VEXA_VIDEO is unset a run gets the first row of its platform that suits
// where it runs, else the first row (the window says there is no display).
constexpr HostRow kHosts[] = {
    {"window",
     "a window",
     HostPlatform::kDesktop,
     kWindow,
     kWindowRefusal,
     {},
     &WithADisplay,
     "with a display"},
    {"terminal", "the terminal it runs in: kitty graphics, sixel or half blocks",
     HostPlatform::kDesktop, kTerminal, nullptr, kTerminalSettings, &InATerminalWithoutADisplay,
     "without a display, in a terminal"},
    {"headless", "none: a virtual clock, keys from VEXA_KEYS", HostPlatform::kDesktop, kHeadless,
     nullptr},
    {"web", "the page's canvas", HostPlatform::kBrowser, kWeb, nullptr},
};

}  // namespace

std::span<const HostRow> HostTable() {
  return kHosts;
}

HostPlatform ThisPlatform() {
  return kThisPlatform;
}

// The pointers lead into kHosts and stay valid for the whole run. Rows whose `make` is null are
// included, so callers must test it before calling.
std::vector<const HostRow*> PlatformHosts() {
  std::vector<const HostRow*> rows;
  for (const HostRow& row : kHosts) {
    if (row.platform == kThisPlatform) rows.push_back(&row);
  }
  return rows;
}

// On the desktop, no display but a terminal passes over "window" and picks "terminal"; neither of
// the two suits no row and falls back to "window". The row returned may still have a null `make`.
const HostRow& DefaultHost(const HostSurroundings& surroundings) {
  const std::vector<const HostRow*> rows = PlatformHosts();
  for (const HostRow* row : rows) {
    if (row->suits != nullptr && row->suits(surroundings)) return *row;
  }
  // The list is not empty because kHosts has a row for each HostPlatform value; a new platform
  // needs a row before this line can serve it.
  return *rows.front();
}

// The match is exact, case included: "Window" finds nothing.
const HostRow* FindHost(std::string_view name) {
  for (const HostRow& row : kHosts) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

std::unique_ptr<Host> MakeHost(std::string_view name, const std::string& programName,
                               HostSettings settings) {
  const HostRow* row = FindHost(name);
  // An unknown name and a known host that is not built in both fall through to the same refusal.
  if (row != nullptr && row->make != nullptr) return row->make(programName, std::move(settings));
  std::string built;
  // Only this platform's built hosts are offered. With window and headless built, the text ends
  // "VEXA_VIDEO=window or VEXA_VIDEO=headless".
  for (const HostRow* other : PlatformHosts()) {
    if (other->make == nullptr) continue;
    if (!built.empty()) built += " or ";
    built += "VEXA_VIDEO=" + std::string(other->name);
  }
  Refuse("this build has no " + std::string(name) + " host; set " + built);
}

void ReportRefusalToThePerson(const std::optional<std::string>& video,
                              const HostSurroundings& surroundings, const std::string& programName,
                              const std::string& message) {
  const HostRow* row = video ? FindHost(*video) : nullptr;
  // A name that is missing, unknown or not built in is replaced by the default host, so a mistyped
  // VEXA_VIDEO can still be reported in a window.
  if (row == nullptr || row->make == nullptr) row = &DefaultHost(surroundings);
  // The default host may be absent from the build too, hence the second test of `make`. Rows
  // without a reporter show nothing more.
  if (row->make != nullptr && row->reportRefusal != nullptr)
    row->reportRefusal(programName, message);
}

}  // namespace vexa
