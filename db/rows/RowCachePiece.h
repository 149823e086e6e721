#pragma once
// A piece of memory for the row cache, mapped straight from the system. A
// piece of kHugePageSize is mapped on a huge-page boundary and offered to
// the kernel's transparent huge pages, so that filling it costs one page
// fault instead of 512. Up to kSpareBytes of those and kSmallSpareBytes of
// pieces of kSmallPieceSize are kept when freed and taken again by the next
// pieces of their size, which then cost no mapping and no fault at all.

#include <cstddef>

namespace db {

class RowCachePiece {
public:
    static constexpr std::size_t kHugePageSize = std::size_t{2} << 20;
    static constexpr std::size_t kSpareBytes = std::size_t{64} << 20;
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

    std::byte* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    std::byte* data_;
    std::size_t size_;
};

}  // namespace db
