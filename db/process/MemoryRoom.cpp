/*
 * Measures the room afresh and refuses sizes that exceed it, with both figures in the message.
 */
#include "db/process/MemoryRoom.h"

#include "db/process/MemoryBudget.h"
#include "db/process/MemoryLimits.h"

namespace db {

std::uint64_t roomToHold()
{
    const MemoryLimits limits = readMemoryLimits();
    return rowBudget(limits, programReserve(limits), 0).bytes;
}

void checkFits(const std::string& what, std::uint64_t size, std::uint64_t bytesPerUnit,
               std::uint64_t room, const std::string& remedy)
{
    // Dividing the room avoids the overflow that size * bytesPerUnit could hit; bytesPerUnit must
    // not be zero. 100 MiB at 4 bytes allows 25 Mi units.
    const std::uint64_t units = room / bytesPerUnit;
    if (size <= units)
        return;
    constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
    throw ETooLarge(what + " is " + std::to_string((size + kMiB - 1) / kMiB)
                    + " MiB, more than the " + std::to_string(units / kMiB)
                    + " MiB the program can still hold; " + remedy);
}

}  // namespace db
