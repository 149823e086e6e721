#include "RowCache.h"

#include <vector>

namespace db {

struct RowCache::Block {
    std::vector<std::vector<std::byte>> rows;
};

RowCache::RowCache(int rowsPerBlock) : rowsPerBlock_(rowsPerBlock) {}

std::byte* RowCache::appendRow(std::size_t size)
{
    if (blocks_.empty() || static_cast<int>(blocks_.back()->rows.size()) == rowsPerBlock_) {
        blocks_.push_back(std::make_unique<Block>());
        blocks_.back()->rows.reserve(rowsPerBlock_);
    }
    auto& rows = blocks_.back()->rows;
    rows.emplace_back(size);
    ++rowCount_;
    return rows.back().data();
}

std::span<const std::byte> RowCache::row(int index) const
{
    const auto& r = blocks_[index / rowsPerBlock_]->rows[index % rowsPerBlock_];
    return {r.data(), r.size()};
}

void RowCache::clear()
{
    blocks_.clear();
    rowCount_ = 0;
}

std::size_t RowCache::bytesHeld() const { return 0; }

}  // namespace db
