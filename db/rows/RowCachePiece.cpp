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

// Largest pieces given back by one result, kept for the next: running a
// statement again would otherwise fault in and zero every page once more.
// Bounded, so that a closed result leaves little behind.
class SparePieces {
public:
    // Room for every piece kept, so that keep() takes no memory.
    SparePieces() { pieces_.reserve(kMost); }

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
        if (pieces_.size() == kMost)
            return false;
        pieces_.push_back(piece);
        return true;
    }

private:
    static constexpr std::size_t kMost = RowCachePiece::kSpareBytes / RowCachePiece::kHugePageSize;
    std::mutex mutex_;
    std::vector<std::byte*> pieces_;
};

// Never destroyed: a cache that outlives static destruction still gives its
// pieces back.
SparePieces& spares()
{
    static SparePieces* const instance = new SparePieces;
    return *instance;
}

std::byte* hugePiece()
{
    if (std::byte* const piece = spares().take())
        return piece;
    return mappedOnHugePage();
}

}  // namespace

RowCachePiece::RowCachePiece(std::size_t size)
    : data_(size == kHugePageSize ? hugePiece() : mapped(size)), size_(size)
{}

RowCachePiece::~RowCachePiece()
{
    if (data_ == nullptr || (size_ == kHugePageSize && spares().keep(data_)))
        return;
    ::munmap(data_, size_);
}

RowCachePiece::RowCachePiece(RowCachePiece&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0))
{}

}  // namespace db
