// The memory budget of fetched rows: the rule on a table of limits, and the
// limits as read from the kernel's files, on a made-up /proc and cgroup tree.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TempDir.h"
#include "db/process/MemoryBudget.h"
#include "db/process/MemoryLimits.h"

namespace {

using db::MemoryLimit;
using db::MemoryLimits;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

struct BudgetCase {
    const char* name;
    MemoryLimits limits;
    std::uint64_t bytes;
    const char* reason;  // the whole reason the message gives
};

// Each expected budget worked out by hand: the smallest room, less 128 MiB
// or an eighth of that room, whichever is more.
TEST(RowBudget, TakesTheSmallestRoomLessTheReserve)
{
    const BudgetCase cases[] = {
        {"no limit at all", {}, UINT64_MAX, "no memory limit is known"},
        {"a 1.5 GB address space, 740 MiB in use, a big machine",
         {MemoryLimit{1500000000, 740 * kMiB}, {}, {}, 23000 * kMiB},
         // 724,053,760 bytes of room; an eighth is less than 128 MiB.
         589836032,
         "the program's address-space limit (ulimit -v) of 1430 MiB, less the 740 MiB in use "
         "and 128 MiB kept for the rest of the program"},
        {"the machine's memory alone: an eighth of it is kept",
         {{}, {}, {}, 8192 * kMiB},
         7168 * kMiB,
         "the 8192 MiB of memory available on the machine, less 1024 MiB kept for the rest of "
         "the program"},
        {"the data segment is tighter than the address space",
         {MemoryLimit{4096 * kMiB, 1000 * kMiB},
          MemoryLimit{1024 * kMiB, 300 * kMiB},
          {},
          16000 * kMiB},
         596 * kMiB,
         "the program's data-segment limit (ulimit -d) of 1024 MiB, less the 300 MiB in use and "
         "128 MiB kept for the rest of the program"},
        {"the control group is tighter than the rest",
         {MemoryLimit{8192 * kMiB, 900 * kMiB},
          {},
          MemoryLimit{2048 * kMiB, 448 * kMiB},
          3000 * kMiB},
         1400 * kMiB,
         "the memory limit of the program's control group of 2048 MiB, less the 448 MiB in use "
         "and 200 MiB kept for the rest of the program"},
        {"the machine has less left than the control group allows",
         {{}, {}, MemoryLimit{8192 * kMiB, 100 * kMiB}, 1000 * kMiB},
         872 * kMiB,
         "the 1000 MiB of memory available on the machine, less 128 MiB kept for the rest of the "
         "program"},
        {"room smaller than the reserve",
         {MemoryLimit{1000 * kMiB, 900 * kMiB}, {}, {}, {}},
         0,
         "the program's address-space limit (ulimit -v) of 1000 MiB, less the 900 MiB in use "
         "and 128 MiB kept for the rest of the program"},
        {"a limit already passed",
         {{}, MemoryLimit{512 * kMiB, 600 * kMiB}, {}, 9000 * kMiB},
         0,
         "the program's data-segment limit (ulimit -d) of 512 MiB, less the 600 MiB in use and "
         "128 MiB kept for the rest of the program"},
    };
    for (const BudgetCase& c : cases) {
        SCOPED_TRACE(c.name);
        const db::RowBudget budget = db::rowBudget(c.limits, db::programReserve(c.limits), 0);
        // As this build's allocator keeps it (a sanitized build keeps more).
        const db::RowBudget expected = db::forThisBuildsAllocator({c.bytes, c.reason});
        EXPECT_EQ(budget.bytes, expected.bytes);
        EXPECT_EQ(budget.reason, expected.reason);
    }
}

// Under AddressSanitizer the rows' chunks take a quarter more than the rule
// counts, and freed blocks wait in its quarantine: with the rule's budget
// the sanitized program filled a data-segment limit to its last 2.5 MB and
// failed at the next allocation. Elsewhere the budget stays as it is.
TEST(RowBudget, KeepsRoomForASanitizersAllocator)
{
    const db::RowBudget budget{1000 * kMiB, "a limit"};
    const db::RowBudget kept = db::forThisBuildsAllocator(budget);
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(kept.bytes, 624112432u);  // (1000 - 256) MiB / 5 * 4
    EXPECT_EQ(kept.reason,
              "a limit, and then 256 MiB and a fifth of the rest kept for AddressSanitizer's "
              "allocator");
    EXPECT_EQ(db::forThisBuildsAllocator({100 * kMiB, "a limit"}).bytes, 0u);
#else
    EXPECT_EQ(kept.bytes, budget.bytes);
    EXPECT_EQ(kept.reason, budget.reason);
#endif
    EXPECT_EQ(db::forThisBuildsAllocator({}).bytes, UINT64_MAX);
}

// A made-up /proc (and the cgroup folders its mountinfo names) in a
// temporary folder.
class MadeUpSystem {
public:
    std::string proc() const { return dir_.file("proc"); }
    std::string cgroups() const { return dir_.file("cgroup"); }

    void write(const std::string& relative, const std::string& text) const
    {
        const std::filesystem::path file = dir_.file(relative);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    // A process that maps 700 MiB, 200 MiB of it private and writable, with
    // 5000 MiB available.
    void writeProcess(const std::string& addressSpace, const std::string& dataSize) const
    {
        // size resident shared text lib data dt, in pages
        const auto pages = [](std::uint64_t kb) {
            return std::to_string(kb * 1024 / static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)));
        };
        write("proc/self/statm", pages(716800) + " 12500 3000 200 0 " + pages(204800) + " 0\n");
        write(
            "proc/self/limits",
            "Limit                     Soft Limit           Hard Limit           Units     \n"
            "Max data size             "
                + dataSize
                + "            unlimited            bytes     \n"
                  "Max stack size            8388608              unlimited            bytes     \n"
                  "Max address space         "
                + addressSpace + "           unlimited            bytes     \n");
        write("proc/meminfo", "MemTotal:       24683548 kB\nMemFree:        23078280 kB\n"
                              "MemAvailable:    5120000 kB\n");
    }

private:
    testsupport::TempDir dir_;
};

TEST(MemoryLimits, ReadsResourceLimitsAgainstWhatIsMapped)
{
    MadeUpSystem system;
    system.writeProcess("1500000000", "unlimited");
    const MemoryLimits limits = db::readMemoryLimits(system.proc());
    ASSERT_TRUE(limits.addressSpace);
    EXPECT_EQ(limits.addressSpace->limit, 1500000000u);
    EXPECT_EQ(limits.addressSpace->used, 700 * kMiB);
    EXPECT_FALSE(limits.dataSegment);
    EXPECT_FALSE(limits.controlGroup);
    EXPECT_EQ(limits.available, 5000 * kMiB);

    system.writeProcess("unlimited", "1073741824");
    const MemoryLimits data = db::readMemoryLimits(system.proc());
    EXPECT_FALSE(data.addressSpace);
    ASSERT_TRUE(data.dataSegment);
    EXPECT_EQ(data.dataSegment->limit, 1024 * kMiB);
    EXPECT_EQ(data.dataSegment->used, 200 * kMiB);
}

// cgroup v2: the limit is set on the slice above the process's own group,
// which has none ("max"); the slice's inactive page cache does not count
// as used, since the kernel drops it before refusing memory.
TEST(MemoryLimits, ReadsTheTightestControlGroupAboveTheProcess)
{
    MadeUpSystem system;
    system.writeProcess("unlimited", "unlimited");
    system.write("proc/self/mountinfo", "22 27 0:21 / /sys rw,relatime - sysfs sysfs rw\n"
                                        "41 31 0:38 / "
                                            + system.cgroups()
                                            + " rw,nosuid,nodev shared:9 - cgroup2 cgroup2 rw\n");
    system.write("proc/self/cgroup", "0::/user.slice/app.scope\n");
    system.write("cgroup/memory.current", "9000000000\n");  // the top has no limit file
    system.write("cgroup/user.slice/memory.max", "2147483648\n");
    system.write("cgroup/user.slice/memory.current", "1000000000\n");
    system.write("cgroup/user.slice/memory.stat", "anon 700000000\nfile 300000000\n"
                                                  "active_file 100000000\n"
                                                  "inactive_file 200000000\n");
    system.write("cgroup/user.slice/app.scope/memory.max", "max\n");
    system.write("cgroup/user.slice/app.scope/memory.current", "500000000\n");

    const MemoryLimits limits = db::readMemoryLimits(system.proc());
    ASSERT_TRUE(limits.controlGroup);
    EXPECT_EQ(limits.controlGroup->limit, 2147483648u);
    EXPECT_EQ(limits.controlGroup->used, 800000000u);
}

// cgroup v1, as on this machine: the memory controller mounted on its own
// (beside others), "no limit" written as a huge number, and a limit that
// leaves less room on the process's own group than the one above.
TEST(MemoryLimits, ReadsVersionOneGroups)
{
    MadeUpSystem system;
    system.writeProcess("unlimited", "unlimited");
    system.write("proc/self/mountinfo",
                 "32 31 0:29 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n"
                 "35 31 0:32 / "
                     + system.cgroups() + " rw,relatime - cgroup cgroup rw,memory\n");
    system.write("proc/self/cgroup", "5:devices:/\n4:memory:/jobs/j1\n1:cpu:/\n0::/\n");
    system.write("cgroup/memory.limit_in_bytes", "9223372036854771712\n");
    system.write("cgroup/memory.usage_in_bytes", "5000000000\n");
    system.write("cgroup/jobs/memory.limit_in_bytes", "4294967296\n");
    system.write("cgroup/jobs/memory.usage_in_bytes", "1000000000\n");
    system.write("cgroup/jobs/j1/memory.limit_in_bytes", "1073741824\n");
    system.write("cgroup/jobs/j1/memory.usage_in_bytes", "600000000\n");
    system.write("cgroup/jobs/j1/memory.stat", "cache 150000000\ninactive_file 1\n"
                                               "total_inactive_file 100000000\n");

    const MemoryLimits limits = db::readMemoryLimits(system.proc());
    ASSERT_TRUE(limits.controlGroup);
    EXPECT_EQ(limits.controlGroup->limit, 1073741824u);
    EXPECT_EQ(limits.controlGroup->used, 500000000u);
}

TEST(MemoryLimits, MissingFilesLeaveEveryLimitEmpty)
{
    MadeUpSystem system;
    system.write("proc/self/cgroup", "0::/gone\n");
    const MemoryLimits limits = db::readMemoryLimits(system.proc());
    EXPECT_FALSE(limits.addressSpace);
    EXPECT_FALSE(limits.dataSegment);
    EXPECT_FALSE(limits.controlGroup);
    EXPECT_FALSE(limits.available);
    EXPECT_EQ(db::rowBudget(limits, db::programReserve(limits), 0).bytes, UINT64_MAX);
}

// The real files: every Linux machine reports the memory available, and
// this process uses some of its address space.
TEST(MemoryLimits, ReadsThisMachine)
{
    const MemoryLimits limits = db::readMemoryLimits();
    ASSERT_TRUE(limits.available);
    EXPECT_GT(*limits.available, 0u);
    EXPECT_LT(db::rowBudget(limits, db::programReserve(limits), 0).bytes, *limits.available);
}

}  // namespace
