// The table of hosts. The build says which hosts it has (VEXA_WINDOW_HOST,
// VEXA_HEADLESS_HOST, VEXA_WEB_HOST, from host/CMakeLists.txt); this is the one
// file that asks.
#include "host/host_table.h"

#include <iterator>
#include <utility>

#include "host/realtime_host.h"
#include "machine/services.h"
#if VEXA_HEADLESS_HOST
#include "host/headless/headless_host.h"
#endif
#if VEXA_WINDOW_HOST
#include "host/capture.h"
#include "host/platform.h"
#include "host/window/refusal_box.h"
#include "host/window/window_host.h"
#endif
#if VEXA_WEB_HOST
#include "host/web/web_host.h"
#endif

namespace vexa {
namespace {

#if VEXA_WINDOW_HOST
// A real host on the desktop: the settings' snapshots, recording and capture keys.
RealtimeSettings OnTheDesktop(const std::string& programName, HostSettings settings) {
  CaptureSettings capture;
  capture.programName = programName;
  capture.captureFolder = settings.captureFolder
                              ? *settings.captureFolder
                              : DefaultCaptureFolder(PlatformSetting, ReadWholeFile);
  capture.recordFile = std::move(settings.recordFile);
  capture.snapshotFolder = std::move(settings.snapshotFolder);
  RealtimeSettings realtime;
  realtime.keys = std::move(settings.keys);
  realtime.records = [capture = std::move(capture)](RecordHooks hooks) {
    return std::make_unique<Capture>(capture, std::move(hooks));
  };
  return realtime;
}

std::unique_ptr<Host> MakeWindow(const std::string& programName, HostSettings settings) {
  auto device = MakeWindowDevice(programName);
  return MakeRealtimeHost(std::move(device), OnTheDesktop(programName, std::move(settings)));
}

void ShowRefusalBox(const std::string& programName, const std::string& message) {
  ShowRefusalBoxUnlessTerminal(programName, message);
}
#endif

#if VEXA_HEADLESS_HOST
std::unique_ptr<Host> MakeHeadless(const std::string&, HostSettings settings) {
  HeadlessSettings headless;
  headless.keys = std::move(settings.keys);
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
constexpr auto kWindow = &MakeWindow;
constexpr auto kWindowRefusal = &ShowRefusalBox;
#else
constexpr decltype(HostRow::make) kWindow = nullptr;
constexpr decltype(HostRow::reportRefusal) kWindowRefusal = nullptr;
#endif
#if VEXA_HEADLESS_HOST
constexpr auto kHeadless = &MakeHeadless;
#else
constexpr decltype(HostRow::make) kHeadless = nullptr;
#endif
#if VEXA_WEB_HOST
constexpr auto kWeb = &MakeWeb;
constexpr HostPlatform kThisPlatform = HostPlatform::kBrowser;
#else
constexpr decltype(HostRow::make) kWeb = nullptr;
constexpr HostPlatform kThisPlatform = HostPlatform::kDesktop;
#endif

// The first row of a platform is its default.
constexpr HostRow kHosts[] = {
    {"window", "a window", HostPlatform::kDesktop, kWindow, kWindowRefusal},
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

std::vector<const HostRow*> PlatformHosts() {
  std::vector<const HostRow*> rows;
  for (const HostRow& row : kHosts) {
    if (row.platform == kThisPlatform) rows.push_back(&row);
  }
  return rows;
}

const HostRow* FindHost(std::string_view name) {
  for (const HostRow& row : kHosts) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

std::unique_ptr<Host> MakeHost(std::string_view name, const std::string& programName,
                               HostSettings settings) {
  const HostRow* row = FindHost(name);
  if (row != nullptr && row->make != nullptr) return row->make(programName, std::move(settings));
  std::string built;
  for (const HostRow* other : PlatformHosts()) {
    if (other->make == nullptr) continue;
    if (!built.empty()) built += " or ";
    built += "VEXA_VIDEO=" + std::string(other->name);
  }
  Refuse("this build has no " + std::string(name) + " host; set " + built);
}

void ReportRefusalToThePerson(const std::optional<std::string>& video,
                              const std::string& programName, const std::string& message) {
  const HostRow* row = video ? FindHost(*video) : nullptr;
  if (row == nullptr || row->make == nullptr) row = PlatformHosts().front();
  if (row->make != nullptr && row->reportRefusal != nullptr)
    row->reportRefusal(programName, message);
}

}  // namespace vexa
