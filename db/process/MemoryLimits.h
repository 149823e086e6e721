#pragma once
// Reading the limits on this process's memory, and what of each is in use,
// from the kernel's files (Linux).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "db/process/MemoryBudget.h"

namespace db {

// The limits that apply to this process, found once, and what of each is in
// use, read again at every read(): the fetch reads it before every block of
// rows, while other threads, the allocator and the window take memory too,
// so a read costs only a few small files, those of the process and the
// machine kept open (about 12 microseconds here).
//
// From proc (normally /proc): the soft RLIMIT_AS and RLIMIT_DATA
// (self/limits) against the mapped and the private writable size
// (self/statm; its data size holds the main stack too, which only makes the
// room smaller); the memory limits of the process's control group and of
// every group above it, cgroup v2 (memory.max, memory.current) or v1
// (memory.limit_in_bytes, memory.usage_in_bytes), found through self/cgroup
// and self/mountinfo, the group's inactive page cache not counted as used;
// and MemAvailable (meminfo). A file that is missing or unreadable, and a
// limit that is "unlimited" or "max", leave that limit empty. Never throws.
class MemoryGauge {
public:
    explicit MemoryGauge(std::filesystem::path proc = "/proc");
    MemoryLimits read() const;

    // A control group that has a limit.
    struct Group {
        std::filesystem::path dir;
        bool v2;
        std::uint64_t limit;
    };

private:
    // Kept open: opening a file cost about as much as reading it.
    class KernelFile {
    public:
        explicit KernelFile(const std::filesystem::path& file);
        ~KernelFile();
        KernelFile(KernelFile&& other) noexcept;
        KernelFile& operator=(KernelFile&&) = delete;
        int fd() const { return fd_; }

    private:
        int fd_;
    };

    std::filesystem::path proc_;
    KernelFile statm_;
    KernelFile meminfo_;
    std::optional<std::uint64_t> addressSpaceLimit_;
    std::optional<std::uint64_t> dataSegmentLimit_;
    std::vector<Group> groups_;
};

// MemoryGauge(proc).read().
MemoryLimits readMemoryLimits(const std::filesystem::path& proc = "/proc");

}  // namespace db
