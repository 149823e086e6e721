// The sentence that refuses a value or a text too large for the room, and
// where it starts refusing: exact texts for given rooms.

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "MemoryCeiling.h"
#include "db/process/MemoryRoom.h"
#include "db/rows/RoomToHold.h"
#include "db/rows/RowCache.h"

namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

struct Case {
    std::uint64_t size;
    std::uint64_t bytesPerUnit;
    std::uint64_t room;
    std::optional<std::string> refusal;  // none: it fits
};

std::optional<std::string> refusalOf(const Case& c)
{
    try {
        db::checkFits("The value of column MEMO", c.size, c.bytesPerUnit, c.room, "do less");
        return std::nullopt;
    } catch (const db::ETooLarge& error) {
        return error.what();
    }
}

TEST(MemoryRoom, RefusesInWordsWhatDoesNotFit)
{
    const Case cases[] = {
        {500 * kMiB, 10, 1500 * kMiB,
         "The value of column MEMO is 500 MiB, more than the 150 MiB the program can still "
         "hold; do less"},
        // The size is rounded up, the room down: a byte over is not "0 MiB".
        {kMiB + 1, 1, kMiB,
         "The value of column MEMO is 2 MiB, more than the 1 MiB the "
         "program can still hold; do less"},
        {1, 6, 5,
         "The value of column MEMO is 1 MiB, more than the 0 MiB the program can "
         "still hold; do less"},
        {150 * kMiB, 10, 1500 * kMiB, std::nullopt},
        {0, 10, 0, std::nullopt},
        {UINT64_MAX / 16, 10, UINT64_MAX, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusalOf(c), c.refusal)
            << c.size << " of " << c.bytesPerUnit << " in " << c.room;
}

TEST(MemoryRoom, MeasuresARoomBelowTheMachinesMemory)
{
    // MemAvailable always applies on Linux, so the room is never unlimited.
    EXPECT_LT(db::roomToHold(), UINT64_MAX);
}

std::size_t keptRowPieces()
{
    return db::RowCachePiece::keptBytes(db::RowCache::kChunkSize)
           + db::RowCachePiece::keptBytes(db::RowCache::kLargestPieceSize);
}

std::optional<std::string> refusalToHold(std::uint64_t bytes)
{
    try {
        db::checkRoomToHold("The pasted text", bytes, 1, "do less");
        return std::nullopt;
    } catch (const db::ETooLarge& error) {
        return error.what();
    }
}

// The row cache's kept pieces serve only rows: a text that fits beside them
// leaves them kept, one that fits only without them gets their memory, and
// one too large for that as well is still refused.
TEST(MemoryRoom, GivesBackKeptRowPiecesOnlyToWhatNeedsThem)
{
    db::RowCachePiece::giveBackKept();
    {
        db::RowCache rows(1000);
        for (int i = 0; i < 200; ++i)  // one row a small piece, then 34 a large one
            std::memset(rows.appendRow(60000), 'x', 60000);
    }
    const std::size_t kept = keptRowPieces();
    ASSERT_EQ(kept, 14 * kMiB);

    const MemoryCeiling ceiling(512 * kMiB);
    ASSERT_TRUE(ceiling.holds());
    const std::uint64_t room = db::roomToHold();
    EXPECT_EQ(refusalToHold(room / 2), std::nullopt);
    EXPECT_EQ(keptRowPieces(), kept);
    EXPECT_EQ(refusalToHold(room + kept / 2), std::nullopt);
    EXPECT_EQ(keptRowPieces(), 0u);
    EXPECT_NE(refusalToHold(room + 2 * kept + 64 * kMiB), std::nullopt);
}

}  // namespace
