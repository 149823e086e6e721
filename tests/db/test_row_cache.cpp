// The cache of fetched rows: bytes and addresses stay put while it grows,
// and the memory it reports stays close to the bytes stored.

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "db/rows/RowCache.h"

namespace {

using db::RowCache;

// Row i of a test: its own length and a pattern that depends on i.
std::size_t sizeOf(int i) { return 100 + (i * 37) % 81; }

void fill(std::byte* at, std::size_t size, int i)
{
    for (std::size_t k = 0; k < size; ++k)
        at[k] = static_cast<std::byte>((i * 131 + k * 7) & 0xFF);
}

bool holds(std::span<const std::byte> row, std::size_t size, int i)
{
    if (row.size() != size)
        return false;
    for (std::size_t k = 0; k < size; ++k)
        if (row[k] != static_cast<std::byte>((i * 131 + k * 7) & 0xFF))
            return false;
    return true;
}

struct Appended {
    const std::byte* at;
    std::size_t size;
};

std::vector<Appended> appendRows(RowCache& cache, const std::vector<std::size_t>& sizes)
{
    std::vector<Appended> rows;
    for (std::size_t size : sizes) {
        const int i = cache.rowCount();
        std::byte* at = cache.appendRow(size);
        fill(at, size, i);
        rows.push_back({at, size});
    }
    return rows;
}

void expectRowsKept(const RowCache& cache, const std::vector<Appended>& rows)
{
    ASSERT_EQ(cache.rowCount(), static_cast<int>(rows.size()));
    for (int i = 0; i < cache.rowCount(); ++i) {
        const auto row = cache.row(i);
        EXPECT_EQ(row.data(), rows[i].at) << "row " << i << " moved";
        EXPECT_TRUE(holds(row, rows[i].size, i)) << "row " << i << " changed";
    }
}

// Every row written stays where it was written, with its bytes, across
// blocks and chunk ends; a late row never overwrites an early one.
TEST(RowCache, RowsKeepBytesAndAddressesAcrossBlocks)
{
    for (int rowsPerBlock : {1, 3, 1000}) {
        SCOPED_TRACE(rowsPerBlock);
        RowCache cache(rowsPerBlock);
        std::vector<std::size_t> sizes;
        for (int i = 0; i < 2500; ++i)
            sizes.push_back(sizeOf(i) * (i % 10 == 0 ? 20 : 1));
        const auto rows = appendRows(cache, sizes);
        expectRowsKept(cache, rows);
    }
}

// Rows larger than a chunk, rows that just fit or just miss the rest of one,
// and empty rows, in between ordinary ones.
TEST(RowCache, BigExactAndEmptyRows)
{
    RowCache cache(4);
    const std::vector<std::size_t> sizes = {
        10, 200000, 0, 65536, 65535, 1, 0, 70000, 65536 - 11, 11, 12, 5, 3000000, 0, 8,
    };
    const auto rows = appendRows(cache, sizes);
    expectRowsKept(cache, rows);
    for (int i = 0; i < cache.rowCount(); ++i)
        for (int j = i + 1; j < cache.rowCount(); ++j) {
            const auto* a = rows[i].at;
            const auto* b = rows[j].at;
            const bool apart = a + rows[i].size <= b || b + rows[j].size <= a;
            EXPECT_TRUE(apart || rows[i].size == 0 || rows[j].size == 0)
                << "rows " << i << " and " << j << " overlap";
        }
}

TEST(RowCache, ClearFreesEverythingAndStartsAgain)
{
    RowCache cache(10);
    const std::size_t empty = cache.bytesHeld();
    appendRows(cache, std::vector<std::size_t>(500, 140));
    appendRows(cache, {1 << 20});
    EXPECT_GT(cache.bytesHeld(), empty + (1 << 20) + 500 * 140);

    cache.clear();
    EXPECT_EQ(cache.rowCount(), 0);
    EXPECT_EQ(cache.bytesHeld(), empty);

    const auto rows = appendRows(cache, {5, 6, 7});
    expectRowsKept(cache, rows);
}

// The memory reported for a million rows of about 140 bytes stays within
// 10 % of the bytes stored plus a few MiB, and is never less than them.
TEST(RowCache, BytesHeldForManyRows)
{
    RowCache cache(1000);
    std::size_t stored = 0;
    for (int i = 0; i < 1000000; ++i) {
        const std::size_t size = sizeOf(i);
        fill(cache.appendRow(size), size, i);
        stored += size;
    }
    const std::size_t held = cache.bytesHeld();
    EXPECT_GE(held, stored);
    EXPECT_LE(held, stored + stored / 10 + (4u << 20))
        << "held " << held << " for " << stored << " bytes stored";
    for (int i : {0, 999, 1000, 523456, 999999})
        EXPECT_TRUE(holds(cache.row(i), sizeOf(i), i)) << "row " << i;
}

// Rows that fill a piece to its last byte, an empty row at its very end,
// rows just under and at the size that gets an allocation of its own, and a
// row larger than the largest piece: each keeps its bytes, the rows of a
// piece stay back to back around an own allocation, and the memory held is
// the three pieces and the own rows, with nothing lost between them.
TEST(RowCache, RowsAroundPieceEndsAndOwnAllocations)
{
    constexpr std::size_t piece = RowCache::kChunkSize;
    constexpr std::size_t own = RowCache::kOwnRowSize;
    RowCache cache(3);
    const std::vector<std::size_t> sizes = {
        piece - 100, 100,
        0,  // the first piece filled exactly, then an empty row
        1,           own,
        own - 2,     1,  // an own allocation between rows of the second piece
        2,           RowCache::kLargestPieceSize + 1,
        7,  // a third piece around a row larger than any
    };
    const auto rows = appendRows(cache, sizes);
    expectRowsKept(cache, rows);
    EXPECT_EQ(rows[3].at + 1, rows[5].at) << "the own row broke the second piece's run";
    EXPECT_EQ(rows[5].at + own - 2, rows[6].at);
    EXPECT_EQ(rows[7].at + 2, rows[9].at);
    const std::size_t pieces = 3 * (piece + 16);
    const std::size_t ownRows = own + RowCache::kLargestPieceSize + 1 + 2 * 16;
    EXPECT_GE(cache.bytesHeld(), pieces + ownRows);
    EXPECT_LE(cache.bytesHeld(), pieces + ownRows + 4096) << "held " << cache.bytesHeld();
}

// Up to kSmallPiecesBytes the rows take small pieces, one at a time; the
// next piece is a largest one. A large result holds its bytes, four bytes
// of index per row and at most the unused rest of one largest piece.
TEST(RowCache, HeldMemoryFollowsTheRowsStored)
{
    constexpr int kRowsInSmallPieces =
        RowCache::kSmallPiecesBytes / RowCache::kChunkSize * (RowCache::kChunkSize / 1000);
    RowCache growing(1000);
    EXPECT_EQ(growing.nextPieceBytes(), RowCache::kChunkSize);
    appendRows(growing, std::vector<std::size_t>(kRowsInSmallPieces, 1000));
    const std::size_t smallPieces =
        RowCache::kSmallPiecesBytes / RowCache::kChunkSize * (RowCache::kChunkSize + 16);
    EXPECT_GE(growing.bytesHeld(), smallPieces);
    EXPECT_LE(growing.bytesHeld(), smallPieces + 64 * 1024);
    const std::size_t before = growing.bytesHeld();
    EXPECT_EQ(growing.nextPieceBytes(), RowCache::kLargestPieceSize);
    appendRows(growing, {1000});
    EXPECT_GE(growing.bytesHeld(), smallPieces + RowCache::kLargestPieceSize);
    // Besides the piece: the row's end in the index, and the lists of pieces
    // and of runs of rows, which may just have doubled (at most 256 entries
    // of 8 and 16 bytes here).
    EXPECT_LE(growing.bytesHeld(), before + RowCache::kLargestPieceSize + 8192)
        << "the next piece took more than the cache said it would";

    RowCache large(1000);
    constexpr int kRows = 300000;
    std::size_t stored = 0;
    for (int i = 0; i < kRows; ++i) {
        const std::size_t size = sizeOf(i);
        large.appendRow(size)[0] = std::byte{1};
        stored += size;
    }
    const std::size_t index = kRows / 1000 * (1000 * 4 + 16);
    EXPECT_GE(large.bytesHeld(), stored + index);
    EXPECT_LE(large.bytesHeld(), stored + index + RowCache::kLargestPieceSize + 64 * 1024)
        << "held " << large.bytesHeld() << " for " << stored << " bytes stored";
}

// Pieces that one cache gives back are taken by the next: rows
// written there are the new ones, and two caches alive at once never share
// a piece.
TEST(RowCache, PiecesGivenBackServeTheNextCaches)
{
    // About 14 MiB: every small piece and four largest ones.
    const std::vector<std::size_t> sizes(100000, 150);
    {
        RowCache first(1000);
        appendRows(first, sizes);
    }
    RowCache second(1000);
    const auto secondRows = appendRows(second, sizes);
    RowCache third(1000);
    const auto thirdRows = appendRows(third, sizes);
    expectRowsKept(second, secondRows);
    expectRowsKept(third, thirdRows);
    const auto* secondEnd = secondRows.back().at + secondRows.back().size;
    for (const auto& row : thirdRows)
        ASSERT_TRUE(row.at + row.size <= secondRows.front().at || row.at >= secondEnd
                    || std::none_of(secondRows.begin(), secondRows.end(),
                                    [&](const Appended& r) {
                                        return r.at < row.at + row.size && row.at < r.at + r.size;
                                    }))
            << "a row of the third cache lies in the second's memory";
}

// The pieces that a cache gives back are counted as the next rows' own
// until they are taken; a cache past its small pieces counts none of the
// small ones kept, since it takes no more of them.
TEST(RowCache, KeptPiecesAreTheRoomOfTheRowsThatTakeThem)
{
    using db::RowCachePiece;
    RowCachePiece::giveBackKept();
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    // 11.4 MiB: every small piece (8 MiB) and two largest pieces.
    const std::vector<std::size_t> sizes(80000, 150);
    {
        RowCache first(1000);
        appendRows(first, sizes);
    }
    RowCache second(1000);
    EXPECT_EQ(second.keptForTheRows(), 12 * kMiB);
    appendRows(second, std::vector<std::size_t>(1000, 150));  // three small pieces
    EXPECT_EQ(second.keptForTheRows(), 12 * kMiB - 3 * RowCache::kChunkSize);
    appendRows(second, sizes);
    EXPECT_EQ(second.keptForTheRows(), 0u);

    {
        RowCache third(1000);
        appendRows(third, sizes);
    }
    // second holds all its small pieces, third's are kept beside them.
    EXPECT_EQ(RowCachePiece::keptBytes(RowCache::kChunkSize), 8 * kMiB);
    EXPECT_EQ(second.keptForTheRows(), RowCachePiece::keptBytes(RowCache::kLargestPieceSize));
    EXPECT_EQ(RowCachePiece::giveBackKept(), 12 * kMiB);
    EXPECT_EQ(RowCache(1000).keptForTheRows(), 0u);
}

// What bytesHeld() reports grows by at least what a row takes.
TEST(RowCache, BytesHeldCountsRealAllocations)
{
    RowCache cache(1000);
    appendRows(cache, {10});
    const std::size_t oneSmallRow = cache.bytesHeld();
    EXPECT_GE(oneSmallRow, std::size_t{64 * 1024});  // its chunk is held, not 10 bytes
    appendRows(cache, {5000000});
    EXPECT_GE(cache.bytesHeld(), oneSmallRow + 5000000);
}

// 32,768 rows per block were once accepted, though such a block can need
// chunk number 32,768, which does not fit beside the own-allocation bit.
TEST(RowCache, RejectsBlocksItCannotAddress)
{
    EXPECT_THROW(RowCache(0), std::invalid_argument);
    EXPECT_THROW(RowCache(-5), std::invalid_argument);
    EXPECT_THROW(RowCache(32768), std::invalid_argument);
    EXPECT_THROW(RowCache(1 << 20), std::invalid_argument);
}

// The largest block at its worst: it takes over the half-used last chunk of
// the block before it, then needs a chunk of its own for every row. With
// one row more per block, row() read the last chunk's number as an own
// allocation and crashed. Only the first byte of each row is written, to
// keep the memory touched small.
TEST(RowCache, LargestBlockWithAChunkForEveryRow)
{
    constexpr int kRows = 32767;
    constexpr std::size_t kChunk = 64 * 1024;
    RowCache cache(kRows);
    appendRows(cache, std::vector<std::size_t>(kRows, 1));
    std::vector<const std::byte*> large;
    for (int i = 0; i < kRows; ++i) {
        std::byte* at = cache.appendRow(kChunk);
        at[0] = static_cast<std::byte>(i * 7);
        large.push_back(at);
    }
    ASSERT_EQ(cache.rowCount(), 2 * kRows);
    for (int i : {0, kRows - 1})
        EXPECT_TRUE(holds(cache.row(i), 1, i)) << "row " << i;
    for (int i = 0; i < kRows; ++i) {
        const auto row = cache.row(kRows + i);
        ASSERT_EQ(row.data(), large[i]) << "row " << kRows + i;
        ASSERT_EQ(row.size(), kChunk) << "row " << kRows + i;
        ASSERT_EQ(row[0], static_cast<std::byte>(i * 7)) << "row " << kRows + i;
    }
}

}  // namespace
