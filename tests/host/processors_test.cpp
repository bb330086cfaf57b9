// The processors the read-ahead counts its threads from (host/processors.h): the
// quota files as the kernel writes them, where the CPU controller's folder of a
// group is from the process's own view of its groups and mounts, and the
// affinity a process is held to.
#include "host/processors.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <optional>
#include <string>

namespace vexa::test {
namespace {

// Quota over period, rounded up to whole processors: 150000 over 100000 is 1.5 and counts as 2,
// while 50000 over 100000 is 0.5 and counts as 1, so a small quota never comes out as 0.
TEST(ProcessorsTest, CpuQuotasAreWholeProcessorsRoundedUp) {
  struct Case {
    const char* text;
    std::optional<int> processors;
  };
  // A quota without a period still counts. "max", empty text, a word and a negative number give no
  // value at all, which keeps "no limit known" apart from a count.
  const Case v2[] = {
      {"max 100000\n", std::nullopt},
      {"200000 100000\n", 2},
      {"150000 100000", 2},
      {"50000 100000\n", 1},
      {"100000", 1},
      {"", std::nullopt},
      {"lots 100000", std::nullopt},
      {"-5 100000", std::nullopt},
  };
  for (const Case& c : v2) {
    EXPECT_EQ(ProcessorsOfCpuMax(c.text), c.processors) << "cpu.max \"" << c.text << "\"";
  }
  // Here quota and period come as two texts, and -1 stands for no limit.
  EXPECT_EQ(ProcessorsOfCfsQuota("-1\n", "100000\n"), std::nullopt);
  EXPECT_EQ(ProcessorsOfCfsQuota("300000\n", "100000\n"), 3);
  EXPECT_EQ(ProcessorsOfCfsQuota("10000\n", "100000\n"), 1);
  EXPECT_EQ(ProcessorsOfCfsQuota("", ""), std::nullopt) << "no such files";
}

TEST(ProcessorsTest, FindsTheCpuControllersFolderOfTheGroup) {
  // In each mount line the fourth field is the group at the mount's root and the fifth is the
  // mount point; the file system type follows the lone dash.
  const std::string v1Mounts =
      "36 27 0:32 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
      "37 36 0:33 / /sys/fs/cgroup/cpu,cpuacct rw,relatime shared:9 - cgroup cgroup "
      "rw,cpu,cpuacct\n"
      "39 36 0:35 / /sys/fs/cgroup/cpuset rw,relatime - cgroup cgroup rw,cpuset\n"
      "46 36 0:42 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";
  const std::string v2Mounts =
      "30 23 0:26 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 cgroup2 "
      "rw,nsdelegate,memory_recursiveprot\n";
  // A container's view: its own group is the root of the mount.
  const std::string containerMounts =
      "700 650 0:26 /docker/abc /sys/fs/cgroup ro,nosuid - cgroup2 cgroup2 rw\n";
  struct Case {
    const char* what;
    std::string cgroups;
    std::string mounts;
    CpuGroup group;
  };
  // The group's path, less the mount's root, is added to the mount point: /user/build lands below
  // cpu,cpuacct, while /docker/abc under a mount rooted at /docker/abc leaves the mount point
  // itself. With only cpuset listed for v1, the 0:: line decides. A group outside the mount's root
  // gives an empty CpuGroup.
  const Case cases[] = {
      {"v1, the cpu controller with cpuacct",
       "4:memory:/x\n3:cpu,cpuacct:/user/build\n0::/\n",
       v1Mounts,
       {"/sys/fs/cgroup/cpu,cpuacct/user/build", "/sys/fs/cgroup/cpu,cpuacct", 1}},
      {"v1 at the root",
       "3:cpu,cpuacct:/\n0::/\n",
       v1Mounts,
       {"/sys/fs/cgroup/cpu,cpuacct", "/sys/fs/cgroup/cpu,cpuacct", 1}},
      {"v1 cpuset is not cpu",
       "3:cpuset:/a\n0::/b\n",
       v1Mounts,
       {"/sys/fs/cgroup/unified/b", "/sys/fs/cgroup/unified", 2}},
      {"v2 only",
       "0::/user.slice/session-3.scope\n",
       v2Mounts,
       {"/sys/fs/cgroup/user.slice/session-3.scope", "/sys/fs/cgroup", 2}},
      {"v2 in a container",
       "0::/docker/abc\n",
       containerMounts,
       {"/sys/fs/cgroup", "/sys/fs/cgroup", 2}},
      {"the group outside the mount", "0::/elsewhere\n", containerMounts, {}},
      {"no cgroups at all", "", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CpuGroup group = FindCpuGroup(c.cgroups, c.mounts);
    EXPECT_EQ(group.folder, c.group.folder);
    EXPECT_EQ(group.mountPoint, c.group.mountPoint);
    EXPECT_EQ(group.version, c.group.version);
  }
}

TEST(ProcessorsTest, AProcessHeldToOneProcessorMayUseOne) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  EXPECT_GE(ProcessorsThisProcessMayUse(), 1);
  EXPECT_LE(ProcessorsThisProcessMayUse(), CPU_COUNT(&before));
  // Processor 0 may be outside the mask, so the lowest one allowed is looked for; the loop ends
  // because a process always has at least one.
  int first = 0;
  while (!CPU_ISSET(first, &before)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  // The count is kept and the old mask put back before the check, so later tests in this process
  // are not held to one processor.
  const int held = ProcessorsThisProcessMayUse();
  sched_setaffinity(0, sizeof before, &before);
  EXPECT_EQ(held, 1);
}

}  // namespace
}  // namespace vexa::test
