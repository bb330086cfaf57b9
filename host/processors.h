// How many processors this process may keep busy at once: the ones it may run on
// (its affinity, as taskset sets it) and no more than its control group's CPU
// quota allows (cgroup v2 cpu.max, v1 cpu.cfs_quota_us over cpu.cfs_period_us,
// the tightest on the way from its group up to the root). What the read-ahead
// counts its threads from.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vexa {

// The processors this process may use, at least 1. Read from the system at each call.
int ProcessorsThisProcessMayUse();

// The pure parts, apart from the files they read:

// The quota of a cgroup v2 cpu.max ("max 100000", "150000 100000") or of a v1
// group's cpu.cfs_quota_us and cpu.cfs_period_us ("-1" and "100000" for none), as
// whole processors, rounded up (at least 1); nullopt when there is none or the
// text is not understood.
std::optional<int> ProcessorsOfCpuMax(std::string_view cpuMax);
std::optional<int> ProcessorsOfCfsQuota(std::string_view quota, std::string_view period);

// Where the CPU controller's files of this process's group are, from the text of
// /proc/self/cgroup and /proc/self/mountinfo: the group's folder and the folder
// the hierarchy is mounted at (the quotas of the folders from the one to the
// other apply), and which cgroup version it is. A v1 hierarchy with the cpu
// controller comes first, as the kernel applies its quota where it is mounted.
struct CpuGroup {
  std::string folder;  // empty: none found
  std::string mountPoint;
  int version = 0;
};
CpuGroup FindCpuGroup(std::string_view cgroups, std::string_view mountInfo);

}  // namespace vexa
