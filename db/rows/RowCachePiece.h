#pragma once
// A piece of memory for the row cache, mapped straight from the system. A
// piece of kHugePageSize is mapped on a huge-page boundary and offered to
// the kernel's transparent huge pages, so that filling it costs one page
// fault instead of 512. Up to kSpareBytes of those and kSmallSpareBytes of
// pieces of kSmallPieceSize are kept when freed and taken again by the next
// pieces of their size, which then cost no mapping and no fault at all.
// Kept pieces are the rows' memory to come: the rows' budget counts them as
// the rows' own, and a check of the room for anything else gives them back
// when it would fail beside them (checkRoomToHold).

#include <cstddef>

namespace db {

class RowCachePiece {
public:
    static constexpr std::size_t kHugePageSize = std::size_t{2} << 20;
    // The large pieces of a result of about a million rows of 100 bytes.
    static constexpr std::size_t kSpareBytes = std::size_t{128} << 20;
    static constexpr std::size_t kSmallPieceSize = 64 * 1024;
    // Also how far a result takes small pieces (RowCache::kSmallPiecesBytes),
    // so that every small piece of one result is kept for the next.
    static constexpr std::size_t kSmallSpareBytes = std::size_t{8} << 20;

    // Throws std::bad_alloc when the system has no memory for it. A piece
    // holds what its memory last held, not zeros.
    explicit RowCachePiece(std::size_t size);
    ~RowCachePiece();
    RowCachePiece(RowCachePiece&& other) noexcept;
    RowCachePiece& operator=(RowCachePiece&&) = delete;
    RowCachePiece(const RowCachePiece&) = delete;
    RowCachePiece& operator=(const RowCachePiece&) = delete;

    // The bytes of the kept pieces of size (0 for a size that is not kept).
    static std::size_t keptBytes(std::size_t size);
    // Unmaps every kept piece; returns the bytes given back.
    static std::size_t giveBackKept();

    std::byte* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    std::byte* data_;
    std::size_t size_;
};

}  // namespace db
