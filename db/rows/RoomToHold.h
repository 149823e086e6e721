#pragma once
// The room check for a value or a text that is not rows: checkFits against
// roomToHold(), measured again once the row cache's kept pieces are given
// back when it would refuse beside them. Kept pieces serve only rows, so
// anything else may need their memory.

#include <cstdint>
#include <string>

#include "db/process/MemoryRoom.h"

namespace db {

// Throws ETooLarge as checkFits does.
void checkRoomToHold(const std::string& what, std::uint64_t size, std::uint64_t bytesPerUnit,
                     const std::string& remedy);

}  // namespace db
