#pragma once
// Fetched rows, each an opaque run of bytes, counted in blocks of a fixed
// number of rows. Rows never move once stored, so growing never copies what
// is already held. No client-library calls here.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "db/rows/RowCachePiece.h"

namespace db {

class RowCache {
public:
    // Rows are packed back to back into pieces: of kChunkSize until the
    // pieces hold kSmallPiecesBytes, so that what a smaller result holds
    // follows its rows closely; then of kLargestPieceSize, so that a large
    // result is filled a huge page at a time. A row of kOwnRowSize or more
    // gets an allocation of its own.
    static constexpr std::size_t kChunkSize = RowCachePiece::kSmallPieceSize;
    static constexpr std::size_t kSmallPiecesBytes = RowCachePiece::kSmallSpareBytes;
    static constexpr std::size_t kLargestPieceSize = RowCachePiece::kHugePageSize;
    static constexpr std::size_t kOwnRowSize = 64 * 1024;

    // rowsPerBlock from 1 to 32767: a block's index of row ends is taken
    // whole when its first row comes.
    explicit RowCache(int rowsPerBlock = 1000);
    ~RowCache();

    // Reserves size bytes for a new last row and returns where to write them.
    // The pointer stays valid until clear(). A failed allocation leaves the
    // rows as they were.
    std::byte* appendRow(std::size_t size);
    // The same in two steps, for a row whose size is known only once it is
    // written: room for at most most bytes (less than kOwnRowSize), where a
    // row may be written, then the row's real size, which records it.
    // Nothing is recorded by reserveRow; a failed allocation there leaves the
    // rows as they were.
    std::byte* reserveRow(std::size_t most)
    {
        // Inside a block and a piece, the row needs nothing but room.
        if (rowInBlock_ != 0 && lastRowInPiece_ && pieces_.back().size() - lastPieceUsed_ >= most)
            return pieces_.back().data() + lastPieceUsed_;
        return reserveRowElsewhere(most);
    }
    void commitRow(std::size_t size) noexcept
    {
        if (!lastRowInPiece_)
            startSegment();
        lastPieceUsed_ += size;
        recordEnd(static_cast<std::uint32_t>(lastPieceUsed_));
    }
    std::span<const std::byte> row(int index) const;
    int rowCount() const { return rowCount_; }
    int rowsPerBlock() const { return rowsPerBlock_; }
    void clear();

    // Bytes of memory held for rows, including bookkeeping and slack. Kept
    // up to date as memory is taken: the fetch loop asks after every row.
    std::size_t bytesHeld() const { return bytesHeld_; }

    // What the next rows may take beyond their own bytes: the piece that
    // they may have to start.
    std::size_t nextPieceBytes() const;
    // The kept pieces (RowCachePiece) that the next rows will take before
    // any new memory: in use by the process, and yet the rows' to come.
    std::size_t keptForTheRows() const;

private:
    // The rows from firstRow up to the next segment's first lie back to back
    // in one run of bytes, the first of them at base + start.
    struct Segment {
        int firstRow;
        const std::byte* base;
        std::uint32_t start;
    };

    std::uint32_t endOf(int index) const;
    void roomForIndex();
    std::byte* reserveRowElsewhere(std::size_t most);
    void startSegment() noexcept;
    void recordEnd(std::uint32_t end) noexcept
    {
        blockEnds_[rowInBlock_] = end;
        if (++rowInBlock_ == rowsPerBlock_)
            rowInBlock_ = 0;
        ++rowCount_;
    }
    void recountBytesHeld();

    int rowsPerBlock_;
    int rowCount_ = 0;
    // Per block, the end of each row, counted from its segment's base.
    std::vector<std::unique_ptr<std::uint32_t[]>> blocks_;
    // The next row's place in the index: its block's ends, once roomForIndex
    // has made the block, and its place there.
    std::uint32_t* blockEnds_ = nullptr;
    int rowInBlock_ = 0;
    std::vector<Segment> segments_;
    std::vector<RowCachePiece> pieces_;
    std::size_t pieceBytes_ = 0;
    std::size_t pieceOverhead_ = 0;  // the heap's, beside each small piece
    std::size_t lastPieceUsed_ = 0;
    // Whether the last row lies in the last piece, so that the next one
    // there continues its segment.
    bool lastRowInPiece_ = false;
    std::vector<std::unique_ptr<std::byte[]>> ownRows_;
    std::size_t ownBytes_ = 0;
    std::size_t bytesHeld_ = 0;
};

}  // namespace db
