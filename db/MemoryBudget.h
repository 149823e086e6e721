#pragma once
// The memory that the fetched rows of one result may take: what the process
// may still use under each limit that applies to it, the smallest of these,
// less room for the rest of the program. Only the rule: MemoryLimits.h reads
// the limits from the system.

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

// Kept out of every budget for the rest of the program: the window and its
// boxes, the engine's caches, a new thread's stack and malloc arena (which
// count whole against an address-space limit).
inline constexpr std::uint64_t kProgramReserve = std::uint64_t{128} << 20;
// The share of the room that is kept as well when it is larger: the
// machine's other programs when the limit is the memory available, and the
// error of estimating what a block of rows will take.
inline constexpr std::uint64_t kReserveShare = 8;  // one eighth

// The smallest room (limit less use; none when a limit is already passed),
// less max(kProgramReserve, room / kReserveShare). No limit at all gives an
// unlimited budget.
RowBudget rowBudget(const MemoryLimits& limits);

// The budget as this build's allocator can keep it. The rule counts bytes as
// glibc's malloc holds them; AddressSanitizer's allocator puts a 64 KiB
// chunk and its redzone in an 80 KiB size class and keeps freed blocks in a
// quarantine of 256 MiB, so a sanitized build keeps 256 MiB and a fifth of
// the rest back. Any other build gets the budget as it is.
RowBudget forThisBuildsAllocator(RowBudget budget);

}  // namespace db
