#pragma once
// Reading the limits on this process's memory, and what of each is in use,
// from the kernel's files (Linux).

#include <filesystem>

#include "MemoryBudget.h"

namespace db {

// From proc (normally /proc): the soft RLIMIT_AS and RLIMIT_DATA
// (self/limits) against VmSize and VmData (self/status); the memory limits
// of the process's control group and of every group above it, cgroup v2
// (memory.max, memory.current) or v1 (memory.limit_in_bytes,
// memory.usage_in_bytes), found through self/cgroup and self/mountinfo,
// the group's inactive page cache not counted as used; and MemAvailable
// (meminfo). A file that is missing or unreadable, and a limit that is
// "unlimited" or "max", leave that limit empty. Never throws.
MemoryLimits readMemoryLimits(const std::filesystem::path& proc = "/proc");

}  // namespace db
