#include "db/rows/RowCachePiece.h"

#include <sys/mman.h>

#include <cstdint>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace db {
namespace {

std::byte* mapped(std::size_t size)
{
    void* at = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED)
        throw std::bad_alloc();
    return static_cast<std::byte*>(at);
}

// Maps twice the size and gives back what lies outside the aligned middle:
// the kernel only backs an aligned range with a huge page.
std::byte* mappedOnHugePage()
{
    constexpr std::size_t size = RowCachePiece::kHugePageSize;
    std::byte* const wide = mapped(2 * size);
    const auto address = reinterpret_cast<std::uintptr_t>(wide);
    const std::size_t head = (size - address % size) % size;
    if (head != 0)
        ::munmap(wide, head);
    ::munmap(wide + head + size, size - head);
    std::byte* const piece = wide + head;
    // Only advice: where huge pages are off or none is free, the piece
    // is backed by ordinary pages as any other memory.
    ::madvise(piece, size, MADV_HUGEPAGE);
    return piece;
}

// Pieces of one size given back by one result, kept for the next: running
// a statement again would otherwise map, fault in and zero every page once
// more. Bounded, so that a closed result leaves little behind.
class SparePieces {
public:
    // Room for every piece kept, so that keep() takes no memory.
    SparePieces(std::size_t size, std::size_t most) : size_(size), most_(most)
    {
        pieces_.reserve(most);
    }

    std::byte* take()
    {
        const std::lock_guard lock(mutex_);
        if (pieces_.empty())
            return nullptr;
        std::byte* const piece = pieces_.back();
        pieces_.pop_back();
        return piece;
    }

    bool keep(std::byte* piece)
    {
        const std::lock_guard lock(mutex_);
        if (pieces_.size() == most_)
            return false;
        pieces_.push_back(piece);
        return true;
    }

    std::size_t bytes()
    {
        const std::lock_guard lock(mutex_);
        return pieces_.size() * size_;
    }

    std::size_t giveBack()
    {
        const std::lock_guard lock(mutex_);
        for (std::byte* const piece : pieces_)
            ::munmap(piece, size_);
        const std::size_t bytes = pieces_.size() * size_;
        pieces_.clear();
        return bytes;
    }

private:
    const std::size_t size_;
    const std::size_t most_;
    std::mutex mutex_;
    std::vector<std::byte*> pieces_;
};

// The spares of size, null for a size that is not kept. Never destroyed:
// a cache that outlives static destruction still gives its pieces back.
SparePieces* spares(std::size_t size)
{
    static SparePieces* const huge = new SparePieces(
        RowCachePiece::kHugePageSize, RowCachePiece::kSpareBytes / RowCachePiece::kHugePageSize);
    static SparePieces* const small =
        new SparePieces(RowCachePiece::kSmallPieceSize,
                        RowCachePiece::kSmallSpareBytes / RowCachePiece::kSmallPieceSize);
    if (size == RowCachePiece::kHugePageSize)
        return huge;
    return size == RowCachePiece::kSmallPieceSize ? small : nullptr;
}

std::byte* newPiece(std::size_t size)
{
    if (SparePieces* const kept = spares(size))
        if (std::byte* const piece = kept->take())
            return piece;
    return size == RowCachePiece::kHugePageSize ? mappedOnHugePage() : mapped(size);
}

}  // namespace

std::size_t RowCachePiece::keptBytes(std::size_t size)
{
    SparePieces* const kept = spares(size);
    return kept != nullptr ? kept->bytes() : 0;
}

std::size_t RowCachePiece::giveBackKept()
{
    return spares(kHugePageSize)->giveBack() + spares(kSmallPieceSize)->giveBack();
}

RowCachePiece::RowCachePiece(std::size_t size) : data_(newPiece(size)), size_(size) {}

RowCachePiece::~RowCachePiece()
{
    if (data_ == nullptr)
        return;
    if (SparePieces* const kept = spares(size_); kept != nullptr && kept->keep(data_))
        return;
    ::munmap(data_, size_);
}

RowCachePiece::RowCachePiece(RowCachePiece&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0))
{}

}  // namespace db
