#include "db/rows/RowCache.h"

#include <algorithm>
#include <stdexcept>

namespace db {

namespace {

// What malloc keeps beside each allocation; counted so that bytesHeld()
// reports what the process really holds.
constexpr std::size_t kAllocationOverhead = 16;

constexpr int kMostRowsPerBlock = 32767;

template <class T>
std::size_t vectorBytes(const std::vector<T>& v)
{
    return v.capacity() == 0 ? 0 : v.capacity() * sizeof(T) + kAllocationOverhead;
}

// Grows v geometrically ahead of a push_back, so that the push_back itself
// cannot fail.
template <class T>
void roomForOneMore(std::vector<T>& v)
{
    if (v.size() == v.capacity())
        v.reserve(std::max<std::size_t>(8, 2 * v.capacity()));
}

}  // namespace

RowCache::RowCache(int rowsPerBlock) : rowsPerBlock_(rowsPerBlock)
{
    if (rowsPerBlock < 1 || rowsPerBlock > kMostRowsPerBlock)
        throw std::invalid_argument("RowCache: rows per block out of range");
}

RowCache::~RowCache() = default;

// Whatever can fail comes before anything is recorded: an index block left
// empty or a piece left unused by a later failure is used by the next row.
std::byte* RowCache::appendRow(std::size_t size)
{
    if (size > UINT32_MAX)
        throw std::length_error("RowCache: row too large");
    if (size < kOwnRowSize) {
        std::byte* const at = reserveRow(size);
        commitRow(size);
        return at;
    }
    roomForIndex();
    roomForOneMore(ownRows_);
    ownRows_.push_back(std::make_unique_for_overwrite<std::byte[]>(size));
    ownBytes_ += size + kAllocationOverhead;
    std::byte* const at = ownRows_.back().get();
    segments_.push_back({rowCount_, at, 0});
    lastRowInPiece_ = false;
    recordEnd(static_cast<std::uint32_t>(size));
    recountBytesHeld();
    return at;
}

// The index block of the next row, and room for the segment it may start.
void RowCache::roomForIndex()
{
    const std::size_t segmentRoom = segments_.capacity();
    const auto block = static_cast<std::size_t>(rowCount_ / rowsPerBlock_);
    const bool newBlock = block == blocks_.size();
    if (newBlock)
        blocks_.push_back(std::make_unique_for_overwrite<std::uint32_t[]>(rowsPerBlock_));
    blockEnds_ = blocks_[block].get();
    rowInBlock_ = rowCount_ % rowsPerBlock_;
    roomForOneMore(segments_);
    if (newBlock || segments_.capacity() != segmentRoom)
        recountBytesHeld();
}

// A new piece where the last one has no room for the row.
std::byte* RowCache::reserveRowElsewhere(std::size_t most)
{
    roomForIndex();
    if (pieces_.empty() || pieces_.back().size() - lastPieceUsed_ < most) {
        const std::size_t pieceSize = nextPieceBytes();
        roomForOneMore(pieces_);
        recountBytesHeld();  // the list's room stays, should the piece fail
        pieces_.emplace_back(pieceSize);
        pieceBytes_ += pieceSize;
        if (pieceSize != kLargestPieceSize)
            pieceOverhead_ += kAllocationOverhead;
        lastPieceUsed_ = 0;
        lastRowInPiece_ = false;
        recountBytesHeld();
    }
    return pieces_.back().data() + lastPieceUsed_;
}

// Where the row does not follow the last one in the same piece;
// reserveRow made room for the segment.
void RowCache::startSegment() noexcept
{
    segments_.push_back(
        {rowCount_, pieces_.back().data(), static_cast<std::uint32_t>(lastPieceUsed_)});
    lastRowInPiece_ = true;
}

std::uint32_t RowCache::endOf(int index) const
{
    return blocks_[static_cast<std::size_t>(index / rowsPerBlock_)][index % rowsPerBlock_];
}

std::span<const std::byte> RowCache::row(int index) const
{
    const auto next =
        std::upper_bound(segments_.begin(), segments_.end(), index,
                         [](int row, const Segment& segment) { return row < segment.firstRow; });
    const Segment& segment = *(next - 1);
    const std::uint32_t start = index == segment.firstRow ? segment.start : endOf(index - 1);
    return {segment.base + start, endOf(index) - start};
}

void RowCache::clear()
{
    std::vector<std::unique_ptr<std::uint32_t[]>>().swap(blocks_);
    std::vector<Segment>().swap(segments_);
    std::vector<RowCachePiece>().swap(pieces_);
    std::vector<std::unique_ptr<std::byte[]>>().swap(ownRows_);
    rowCount_ = 0;
    blockEnds_ = nullptr;
    rowInBlock_ = 0;
    pieceBytes_ = 0;
    pieceOverhead_ = 0;
    lastPieceUsed_ = 0;
    lastRowInPiece_ = false;
    ownBytes_ = 0;
    bytesHeld_ = 0;
}

std::size_t RowCache::nextPieceBytes() const
{
    return pieceBytes_ < kSmallPiecesBytes ? kChunkSize : kLargestPieceSize;
}

std::size_t RowCache::keptForTheRows() const
{
    const std::size_t small =
        pieceBytes_ < kSmallPiecesBytes
            ? std::min(RowCachePiece::keptBytes(kChunkSize), kSmallPiecesBytes - pieceBytes_)
            : 0;
    return small + RowCachePiece::keptBytes(kLargestPieceSize);
}

void RowCache::recountBytesHeld()
{
    const std::size_t indexBlock = rowsPerBlock_ * sizeof(std::uint32_t) + kAllocationOverhead;
    bytesHeld_ = vectorBytes(blocks_) + blocks_.size() * indexBlock + vectorBytes(segments_)
                 + vectorBytes(pieces_) + pieceBytes_ + pieceOverhead_ + vectorBytes(ownRows_)
                 + ownBytes_;
}

}  // namespace db
