/*
 * Works out how many processors the process can keep busy, starting from its affinity mask and
 * lowering that by the CPU quotas of its control group. FindCpuGroup matches the text of two /proc
 * files to find the group's folder, and ProcessorsThisProcessMayUse then climbs from that folder
 * to the mount point, taking the smallest quota met. The parsers work on string views into the
 * caller's text, which must outlive them. A file that can't be read counts as empty text, which
 * parses as no quota.
 */
#include "host/processors.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexa {
namespace {

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\n") - first + 1);
}

// The whole trimmed text must be one number: "-1\n" gives -1, while "12x", empty text and a value
// too big for long long give nullopt.
std::optional<long long> Number(std::string_view text) {
  text = Trimmed(text);
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::optional<int> WholeProcessors(long long quota, long long period) {
  // A v1 group without a limit has a quota of -1, which ends here as no quota.
  if (quota <= 0 || period <= 0) return std::nullopt;
  // Rounds up: 150000 over 100000 is (150000 + 99999) / 100000 = 2.
  const long long processors = (quota + period - 1) / period;
  return static_cast<int>(std::clamp<long long>(processors, 1, 1 << 20));
}

// Keeps empty parts, so n separators give n + 1 parts and empty text gives one empty part.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

bool HasToken(std::string_view list, std::string_view token) {
  const std::vector<std::string_view> tokens = Split(list, ',');
  return std::find(tokens.begin(), tokens.end(), token) != tokens.end();
}

// The folder of `path` (a group's path in its hierarchy) under a mount of that
// hierarchy whose root is `root`, or nullopt when the group lies outside it.
std::optional<std::string> FolderUnder(std::string_view mountPoint, std::string_view root,
                                       std::string_view path) {
  // With the root as an empty prefix, the path keeps its leading slash for the join below.
  if (root == "/") root = "";
  if (!path.starts_with(root)) return std::nullopt;
  path.remove_prefix(root.size());
  // The prefix must end at a folder boundary: root "/a" matches "/a/b" but not "/ab", which leaves
  // "b".
  if (!path.empty() && path.front() != '/') return std::nullopt;
  std::string folder(mountPoint);
  // The hierarchy's own root adds nothing, so the folder equals the mount point, which the climb
  // compares it with.
  if (path != "/") folder += path;
  return folder;
}

std::string ReadWhole(const std::string& name) {
  std::ifstream in(name);
  if (!in) return {};
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The parent folder of `folder`, or empty at the root.
std::string Parent(const std::string& folder) {
  const std::size_t slash = folder.find_last_of('/');
  return slash == std::string::npos || slash == 0 ? std::string() : folder.substr(0, slash);
}

// The quota of the group in `folder`, in processors, or nullopt.
std::optional<int> QuotaOf(const std::string& folder, int version) {
  if (version == 2) return ProcessorsOfCpuMax(ReadWhole(folder + "/cpu.max"));
  return ProcessorsOfCfsQuota(ReadWhole(folder + "/cpu.cfs_quota_us"),
                              ReadWhole(folder + "/cpu.cfs_period_us"));
}

int AffinityProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // If the mask can't be read, one processor is assumed, the lowest answer.
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

}  // namespace

std::optional<int> ProcessorsOfCpuMax(std::string_view cpuMax) {
  const std::vector<std::string_view> fields = Split(Trimmed(cpuMax), ' ');
  if (fields.empty() || fields.size() > 2 || fields[0] == "max") return std::nullopt;
  const std::optional<long long> quota = Number(fields[0]);
  const std::optional<long long> period =
      fields.size() == 2 ? Number(fields[1]) : std::optional<long long>(100000);
  if (!quota || !period) return std::nullopt;
  return WholeProcessors(*quota, *period);
}

std::optional<int> ProcessorsOfCfsQuota(std::string_view quota, std::string_view period) {
  const std::optional<long long> microseconds = Number(quota);
  const std::optional<long long> each = Number(period);
  if (!microseconds || !each) return std::nullopt;
  return WholeProcessors(*microseconds, *each);
}

CpuGroup FindCpuGroup(std::string_view cgroups, std::string_view mountInfo) {
  // The process's path in each hierarchy: v1 by controller, v2 by its empty list.
  std::optional<std::string_view> v1Path;
  std::optional<std::string_view> v2Path;
  for (const std::string_view line : Split(cgroups, '\n')) {
    const std::vector<std::string_view> fields = Split(line, ':');
    if (fields.size() < 3) continue;
    // Cut from the line rather than taken from fields[2], as a path may itself hold colons:
    // "4:cpu:/a:b" gives "/a:b".
    const std::string_view path = line.substr(fields[0].size() + fields[1].size() + 2);
    if (fields[0] == "0" && fields[1].empty()) v2Path = path;
    // Whole names are compared, so "cpuset" or "cpuacct" alone does not match.
    if (HasToken(fields[1], "cpu")) v1Path = path;
  }
  CpuGroup v2;
  for (const std::string_view line : Split(mountInfo, '\n')) {
    // id parent major:minor root mount-point options [optional...] - type source super-options
    const std::size_t dash = line.find(" - ");
    // The number of optional fields varies, so the fields after them are counted from this
    // separator.
    if (dash == std::string_view::npos) continue;
    const std::vector<std::string_view> before = Split(line.substr(0, dash), ' ');
    const std::vector<std::string_view> after = Split(line.substr(dash + 3), ' ');
    if (before.size() < 5 || after.size() < 3) continue;
    const std::string_view root = before[3];
    const std::string_view mountPoint = before[4];
    if (after[0] == "cgroup" && v1Path && HasToken(after[2], "cpu")) {
      if (auto folder = FolderUnder(mountPoint, root, *v1Path)) {
        return {.folder = *folder, .mountPoint = std::string(mountPoint), .version = 1};
      }
    }
    // The first matching v2 mount is kept, but the loop goes on, since a v1 mount further down
    // still takes precedence.
    if (after[0] == "cgroup2" && v2Path && v2.folder.empty()) {
      if (auto folder = FolderUnder(mountPoint, root, *v2Path)) {
        v2 = {.folder = *folder, .mountPoint = std::string(mountPoint), .version = 2};
      }
    }
  }
  return v2;
}

int ProcessorsThisProcessMayUse() {
  int processors = AffinityProcessors();
  const CpuGroup group =
      FindCpuGroup(ReadWhole("/proc/self/cgroup"), ReadWhole("/proc/self/mountinfo"));
  if (group.folder.empty()) return processors;
  // Each group on the way up limits the ones below it.
  for (std::string folder = group.folder; folder.size() >= group.mountPoint.size();
       folder = Parent(folder)) {
    // A level without a quota leaves the count as it is, and the climb continues.
    if (const std::optional<int> quota = QuotaOf(folder, group.version)) {
      processors = std::min(processors, *quota);
    }
    // Folders above the mount point are outside the hierarchy.
    if (folder == group.mountPoint) break;
  }
  return processors;
}

}  // namespace vexa
