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
    explicit RowCache(int rowsPerBlock = 1000);
    // Out of line: Block is complete only in the .cpp file.
    ~RowCache();

    // Reserves size bytes for a new last row and returns where to write them.
    // The pointer stays valid until clear().
    std::byte* appendRow(std::size_t size);
    std::span<const std::byte> row(int index) const;
    int rowCount() const { return rowCount_; }
    void clear();

    // Bytes of memory held for rows, including bookkeeping and slack.
    std::size_t bytesHeld() const;

private:
    struct Block;
    int rowsPerBlock_;
    int rowCount_ = 0;
    std::vector<std::unique_ptr<Block>> blocks_;
};

}  // namespace db
