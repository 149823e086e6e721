#include "RowCache.h"

#include <cstdint>
#include <stdexcept>

namespace db {

namespace {

// 64 KiB keeps the unused tail of a chunk small against its size and the
// in-chunk position within 16 bits.
constexpr std::size_t kChunkSize = RowCache::kChunkSize;
constexpr int kChunkShift = 16;
static_assert(std::size_t{1} << kChunkShift == kChunkSize);

// Where a row lives: (chunk << kChunkShift | position), or kOwnAllocation |
// index among the block's own-allocation rows.
constexpr std::uint32_t kOwnAllocation = 0x80000000u;

// What malloc keeps beside each allocation; counted so that bytesHeld()
// reports what the process really holds.
constexpr std::size_t kAllocationOverhead = 16;

struct RowEntry {
    std::uint32_t place;
    std::uint32_t size;
};

}  // namespace

// A block keeps filling the last chunk of the block before it: with chunks
// per block alone, every block would leave most of its last chunk unused.
struct RowCache::Block {
    Block(int rowCapacity, const Block* previous)
        : rows(new RowEntry[rowCapacity]), capacity(rowCapacity)
    {
        if (previous && !previous->chunks.empty() && previous->chunkUsed < kChunkSize) {
            chunks.push_back(previous->chunks.back());
            chunkUsed = previous->chunkUsed;
        }
    }

    std::unique_ptr<RowEntry[]> rows;
    int capacity;
    int used = 0;
    std::vector<std::byte*> chunks;  // the first may be the previous block's
    std::vector<std::unique_ptr<std::byte[]>> ownedChunks;
    std::size_t chunkUsed = kChunkSize;  // of the last chunk; full before the first
    std::vector<std::unique_ptr<std::byte[]>> ownRows;
    std::size_t ownBytes = 0;

    // Records the row only once its bytes are allocated, so a failed
    // allocation leaves the block as it was.
    std::byte* append(std::size_t size)
    {
        const auto rowSize = static_cast<std::uint32_t>(size);
        if (size > kChunkSize) {
            ownRows.push_back(std::make_unique_for_overwrite<std::byte[]>(size));
            ownBytes += size + kAllocationOverhead;
            const auto index = static_cast<std::uint32_t>(ownRows.size() - 1);
            rows[used++] = {kOwnAllocation | index, rowSize};
            return ownRows.back().get();
        }
        if (kChunkSize - chunkUsed < size || chunkUsed == kChunkSize)
            startChunk();
        const auto chunk = static_cast<std::uint32_t>(chunks.size() - 1);
        rows[used++] = {chunk << kChunkShift | static_cast<std::uint32_t>(chunkUsed), rowSize};
        std::byte* at = chunks.back() + chunkUsed;
        chunkUsed += size;
        return at;
    }

    void startChunk()
    {
        ownedChunks.push_back(std::make_unique_for_overwrite<std::byte[]>(kChunkSize));
        chunks.push_back(ownedChunks.back().get());
        chunkUsed = 0;
    }

    std::span<const std::byte> row(int index) const
    {
        const RowEntry& entry = rows[index];
        if (entry.place & kOwnAllocation)
            return {ownRows[entry.place & ~kOwnAllocation].get(), entry.size};
        const std::byte* chunk = chunks[entry.place >> kChunkShift];
        return {chunk + (entry.place & (kChunkSize - 1)), entry.size};
    }

    std::size_t bytesHeld() const
    {
        return sizeof(Block) + kAllocationOverhead + capacity * sizeof(RowEntry)
               + kAllocationOverhead + ownedChunks.size() * (kChunkSize + kAllocationOverhead)
               + chunks.capacity() * sizeof(chunks[0])
               + ownedChunks.capacity() * sizeof(ownedChunks[0]) + ownBytes
               + ownRows.capacity() * sizeof(ownRows[0]) + 3 * kAllocationOverhead;
    }
};

// Chunk numbers have 15 bits, and a block can hold one chunk more than it
// has rows: the one it takes over from the block before it.
RowCache::RowCache(int rowsPerBlock) : rowsPerBlock_(rowsPerBlock)
{
    if (rowsPerBlock < 1 || rowsPerBlock >= int{kOwnAllocation >> kChunkShift})
        throw std::invalid_argument("RowCache: rows per block out of range");
}

RowCache::~RowCache() = default;

std::byte* RowCache::appendRow(std::size_t size)
{
    if (size > UINT32_MAX)
        throw std::length_error("RowCache: row too large");
    if (blocks_.empty() || blocks_.back()->used == rowsPerBlock_) {
        const Block* previous = blocks_.empty() ? nullptr : blocks_.back().get();
        blocks_.push_back(std::make_unique<Block>(rowsPerBlock_, previous));
        if (previous)
            heldByFullBlocks_ += previous->bytesHeld();
    }
    std::byte* at = blocks_.back()->append(size);
    ++rowCount_;
    return at;
}

std::span<const std::byte> RowCache::row(int index) const
{
    return blocks_[index / rowsPerBlock_]->row(index % rowsPerBlock_);
}

void RowCache::clear()
{
    blocks_.clear();
    blocks_.shrink_to_fit();
    rowCount_ = 0;
    heldByFullBlocks_ = 0;
}

std::size_t RowCache::bytesHeld() const
{
    return blocks_.capacity() * sizeof(blocks_[0]) + heldByFullBlocks_
           + (blocks_.empty() ? 0 : blocks_.back()->bytesHeld());
}

}  // namespace db
