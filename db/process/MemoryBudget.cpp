/*
 * Turns measured limits into the bytes rows may take, with a sentence naming the limit that
 * decided. Both programReserve and rowBudget choose that limit through tightestRoom. The reserve
 * is passed in rather than recomputed, so a caller can hold it steady while the room is measured
 * again.
 */
#include "db/process/MemoryBudget.h"

#include <malloc.h>

#include <algorithm>

#include "db/process/AddressSanitizer.h"

namespace db {
namespace {

std::string mib(std::uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

struct Room {
    std::uint64_t bytes;
    std::string limit;  // the limit in words, with its size
    std::uint64_t used;
};

void consider(std::optional<Room>& tightest, const std::optional<MemoryLimit>& limit,
              const std::string& words)
{
    if (!limit)
        return;
    // Use may already exceed the limit, and the unsigned subtraction would then wrap to a huge
    // room.
    const std::uint64_t room = limit->limit > limit->used ? limit->limit - limit->used : 0;
    if (!tightest || room < tightest->bytes)
        tightest = Room{room, words + " of " + mib(limit->limit), limit->used};
}

std::optional<Room> tightestRoom(const MemoryLimits& limits)
{
    std::optional<Room> tightest;
    consider(tightest, limits.addressSpace, "the program's address-space limit (ulimit -v)");
    consider(tightest, limits.dataSegment, "the program's data-segment limit (ulimit -d)");
    consider(tightest, limits.controlGroup, "the memory limit of the program's control group");
    // This figure is already what is left, so used stays 0 and rowBudget leaves out the "in use"
    // words.
    if (limits.available && (!tightest || *limits.available < tightest->bytes))
        tightest = Room{*limits.available,
                        "the " + mib(*limits.available) + " of memory available on the machine", 0};
    return tightest;
}

}  // namespace

void capAllocatorArenas() { ::mallopt(M_ARENA_MAX, kAllocatorArenas); }

std::uint64_t programReserve(const MemoryLimits& limits)
{
    const std::optional<Room> tightest = tightestRoom(limits);
    // A room of 800 MiB keeps 128 MiB, as an eighth is only 100; 4 GiB keeps 512 MiB.
    return tightest ? std::max(kProgramReserve, tightest->bytes / kReserveShare) : 0;
}

RowBudget rowBudget(const MemoryLimits& limits, std::uint64_t reserve, std::uint64_t heldByRows)
{
    const std::optional<Room> tightest = tightestRoom(limits);
    if (!tightest)
        return {};
    std::string reason = tightest->limit + ", less ";
    if (tightest->used > heldByRows)
        reason += "the " + mib(tightest->used - heldByRows) + " in use and ";
    reason += mib(reserve) + " kept for the rest of the program";
    RowBudget room = forThisBuildsAllocator(
        {tightest->bytes > reserve ? tightest->bytes - reserve : 0, std::move(reason)});
    // Added after the allocator's cut, since these bytes are already in use: limit 1024 MiB, used
    // 600, held 200 and reserve 128 give 296 + 200 = 496 MiB in an ordinary build.
    room.bytes += heldByRows;
    return room;
}

RowBudget forThisBuildsAllocator(RowBudget budget)
{
#ifdef LEKERDEZ_ADDRESS_SANITIZER
    constexpr std::uint64_t kQuarantine = std::uint64_t{256} << 20;
    // UINT64_MAX means unlimited and must stay so; otherwise 1256 MiB becomes 800 MiB.
    if (budget.bytes != UINT64_MAX) {
        budget.bytes = budget.bytes > kQuarantine ? (budget.bytes - kQuarantine) / 5 * 4 : 0;
        budget.reason += ", and then 256 MiB and a fifth of the rest kept for AddressSanitizer's "
                         "allocator";
    }
#endif
    return budget;
}

}  // namespace db
