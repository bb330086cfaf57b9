// Runs a real program binary headless (VEXA_VIDEO=headless) with a key script and
// snapshots, and reads back everything it left: exit status, standard output and
// error, the snapshots in order, and what it printed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::test {

struct Snapshot {
  nlohmann::json info;                   // the NNNN.json
  std::vector<std::uint8_t> attributes;  // the NNNN.attr (graphics mode), else empty
  std::filesystem::path png;             // the NNNN.png

  std::string Event() const { return info.at("event").get<std::string>(); }
  bool Graphics() const { return info.at("mode").get<std::string>() == "graphics"; }
  std::int64_t Ticks() const { return info.at("ticks").get<std::int64_t>(); }
  int Pixel(int x, int y) const { return attributes.at(static_cast<std::size_t>(y) * 640 + x); }
  // Row r (1-based) of the text screen, 80 characters, as UTF-8.
  std::string TextRow(int row) const { return info.at("text").at(row - 1).get<std::string>(); }
};

struct Scenario {
  std::filesystem::path program;  // the binary
  std::vector<std::string> arguments;
  std::string keys;                        // VEXA_KEYS
  std::filesystem::path workingDirectory;  // empty: a fresh temporary folder
  bool maxSpeed = true;                    // VEXA_SPEED=max, else authentic
  // VEXA_PRINTER; unset here means a file in the run's folder, read back into `printed`.
  std::optional<std::string> printer;
  std::map<std::string, std::string> environment;  // further variables
  // Where standard output goes instead of a file that is read back ("/dev/full"),
  // or, with closedPipe, into a pipe whose reader has gone.
  std::optional<std::filesystem::path> standardOutputTo;
  bool standardOutputToClosedPipe = false;
  // Standard streams (0, 1, 2) the program starts without, closed as `<&- >&-` does.
  std::vector<int> closedStreams;
};

struct ScenarioResult {
  int exitStatus = -1;
  std::string standardOutput;
  std::string standardError;
  std::vector<Snapshot> snapshots;
  std::string printed;           // bytes the printer file received
  std::filesystem::path folder;  // the run's temporary folder (snapshots below it)

  const Snapshot& Last() const { return snapshots.back(); }
  // The snapshots of one event kind, in order.
  std::vector<const Snapshot*> Events(const std::string& event) const;
};

ScenarioResult RunScenario(const Scenario& scenario);

// The bytes of a file; empty when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& file);

// The bytes of each file in `folder` whose name starts with `prefix`, sorted:
// what fake print programs left, one file a run.
std::vector<std::string> FilesStartingWith(const std::filesystem::path& folder,
                                           std::string_view prefix);

// A fresh empty folder under the system's temporary folder, removed with all it
// holds when the test program ends (so a failed test's files can still be looked
// at while it runs, and nothing piles up in the temporary folder run after run).
std::filesystem::path MakeTemporaryFolder(const std::string& prefix);

// What `work` returns, worked out by a user who is not root: where this process
// runs as root (as CI does), in a forked child that has dropped to the unprivileged
// `nobody` (65534), so that tests of permission refusals hold there too; else here.
// Files the child must reach have to allow it. A child that fails to drop, or to
// give its answer, gives a text that says so.
std::string AsUnprivilegedUser(const std::function<std::string()>& work);

// The unprivileged user AsUnprivilegedUser runs as, for files it must own.
constexpr unsigned kUnprivilegedId = 65534;

}  // namespace vexa::test
