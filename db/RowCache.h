#pragma once
// Fetched rows, each an opaque run of bytes, kept in blocks of a fixed
// number of rows. Rows never move once stored, so growing never copies what
// is already held. No client-library calls here.

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace db {

class RowCache {
public:
    // Rows are packed into chunks of this size; a row that does not fit in
    // one gets an allocation of its own.
    static constexpr std::size_t kChunkSize = 64 * 1024;

    explicit RowCache(int rowsPerBlock = 1000);
    // Out of line: Block is complete only in the .cpp file.
    ~RowCache();

    // Reserves size bytes for a new last row and returns where to write them.
    // The pointer stays valid until clear().
    std::byte* appendRow(std::size_t size);
    std::span<const std::byte> row(int index) const;
    int rowCount() const { return rowCount_; }
    int rowsPerBlock() const { return rowsPerBlock_; }
    void clear();

    // Bytes of memory held for rows, including bookkeeping and slack. Takes
    // constant time: the fetch loop asks after every row.
    std::size_t bytesHeld() const;

private:
    struct Block;
    int rowsPerBlock_;
    int rowCount_ = 0;
    std::vector<std::unique_ptr<Block>> blocks_;
    // Of every block but the last; a block no longer changes once the next
    // has started.
    std::size_t heldByFullBlocks_ = 0;
};

}  // namespace db
