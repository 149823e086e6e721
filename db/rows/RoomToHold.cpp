/*
 * Makes the room check once, and once more if giving back kept pieces released memory.
 */
#include "db/rows/RoomToHold.h"

#include "db/rows/RowCachePiece.h"

namespace db {

void checkRoomToHold(const std::string& what, std::uint64_t size, std::uint64_t bytesPerUnit,
                     const std::string& remedy)
{
    try {
        checkFits(what, size, bytesPerUnit, roomToHold(), remedy);
    } catch (const ETooLarge&) {
        // Nothing was released, so measuring again is pointless and the first refusal stands.
        if (RowCachePiece::giveBackKept() == 0)
            throw;
        checkFits(what, size, bytesPerUnit, roomToHold(), remedy);
    }
}

}  // namespace db
