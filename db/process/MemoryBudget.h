#pragma once
// The memory that the fetched rows of one result may take: what they hold,
// and what the process may still use under each limit that applies to it,
// the smallest of these, less room for the rest of the program. The room is
// measured again before every block of rows, since the rest of the program
// (the engine's threads, the allocator, the window) takes memory too. Only
// the rule: MemoryLimits.h reads the limits from the system.

#include <cstdint>
#include <optional>
#include <string>

namespace db {

// One limit on the process's memory and what of it was in use when read.
struct MemoryLimit {
    std::uint64_t limit = 0;
    std::uint64_t used = 0;
};

// Every limit that applies, each empty when there is none.
struct MemoryLimits {
    std::optional<MemoryLimit> addressSpace;  // RLIMIT_AS against the mapped size
    std::optional<MemoryLimit> dataSegment;   // RLIMIT_DATA against the private writable size
    // The control group (or one above it) that leaves the least room: its
    // memory limit against its usage without the page cache it can drop.
    std::optional<MemoryLimit> controlGroup;
    std::optional<std::uint64_t> available;  // MemAvailable of the machine
};

// What the rows may take, and which limit said so, in words for a message.
struct RowBudget {
    std::uint64_t bytes = UINT64_MAX;
    std::string reason = "no memory limit is known";
};

// The most malloc arenas the process has (capAllocatorArenas). glibc gives
// each thread that allocates an arena of its own, up to eight per core, and
// each maps 64 MiB of address space at once: on 15 cores, 17 threads held a
// gigabyte of a 1.5 GB address-space limit before a row was fetched, and
// more came while the rows were. With two, the main arena and one more
// serve every thread, and no more than one such 64 MiB mapping can appear
// between two measures of the room.
inline constexpr int kAllocatorArenas = 2;

// Caps the allocator's arenas at kAllocatorArenas. Call it first in main,
// before any thread exists.
void capAllocatorArenas();

// Kept out of every budget for the rest of the program, what may come
// between two measures of the room and after the last: the one arena the
// cap still allows (64 MiB), the stacks of a few new threads (8 MiB each),
// the window's boxes and the engine's caches.
inline constexpr std::uint64_t kProgramReserve = std::uint64_t{128} << 20;
// The share of the room that is kept as well when it is larger: the
// machine's other programs when the limit is the memory available, and the
// error of estimating what a block of rows will take.
inline constexpr std::uint64_t kReserveShare = 8;  // one eighth

// What is kept for the rest of the program, fixed when a result opens:
// max(kProgramReserve, room / kReserveShare) of the smallest room then (0
// when no limit is known).
std::uint64_t programReserve(const MemoryLimits& limits);

// What the rows may take: heldByRows, what they hold now (and so count in
// the limits' use), and the smallest room (limit less use; none when a
// limit is already passed) less reserve, as this build's allocator can keep
// it. No limit at all gives an unlimited budget.
RowBudget rowBudget(const MemoryLimits& limits, std::uint64_t reserve, std::uint64_t heldByRows);

// Room for rows as this build's allocator can keep it. The rule counts
// bytes as glibc's malloc holds them; AddressSanitizer's allocator puts a
// 64 KiB chunk and its redzone in an 80 KiB size class and keeps freed
// blocks in a quarantine of 256 MiB, so a sanitized build keeps 256 MiB and
// a fifth of the rest back. Any other build gets the room as it is.
RowBudget forThisBuildsAllocator(RowBudget budget);

}  // namespace db
