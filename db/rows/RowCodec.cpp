/*
 * Packs a fetched result message into one compact row of the row cache and reads single values
 * back out of it. The constructor fixes each field's converter and description, and from them the
 * widest possible row, which decides whether rows are packed straight into the cache or through a
 * scratch buffer. Packing and reading walk the columns in the same order; no offsets are stored,
 * so a value is reached by stepping over the non-NULL ones before it.
 */
#include "db/rows/RowCodec.h"

#include <algorithm>
#include <cstring>

#include "db/client/ColumnDescription.h"
#include "db/encoding/Charset.h"
#include "db/rows/Converters.h"
#include "db/rows/RowCache.h"

namespace db {

struct RowCodec::Column {
    const Converter* converter;
    ColumnDescription description;
};

namespace {

// The 3 is the longest length prefix: a text column of 20 bytes counts 23.
std::size_t packedMaximum(const Converter& converter, const ColumnDescription& column)
{
    return converter.fixedSize != 0 ? converter.fixedSize
                                    : static_cast<std::size_t>(column.length) + 3;
}

// Column 10 is bit 2 of byte 1.
bool isNullIn(const std::byte* bitmap, std::size_t column)
{
    return (std::to_integer<unsigned>(bitmap[column >> 3]) >> (column & 7) & 1U) != 0;
}

}  // namespace

// These are defined here because destroying or moving columns_ needs Column complete, and the
// header only declares it.
RowCodec::RowCodec() = default;
RowCodec::~RowCodec() = default;
RowCodec::RowCodec(RowCodec&&) noexcept = default;
RowCodec& RowCodec::operator=(RowCodec&&) noexcept = default;

RowCodec::RowCodec(const std::vector<ColumnDescription>& columns, const std::vector<TField>& fields,
                   const std::vector<int>& varIndex, int codePageId)
    : bitmapBytes_((fields.size() + 7) / 8), maximum_(bitmapBytes_)
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Converter* converter = fields[i].sqlType().converter;
        columns_.push_back(Column{converter, columns[static_cast<std::size_t>(varIndex[i])]});
        ColumnDescription& description = columns_.back().description;
        description.textCharsetId = textCharacterSet(description.charsetId, codePageId);
        maximum_ += packedMaximum(*converter, description);
    }
    // A row is packed where the cache keeps it when the widest it can be
    // is small beside a piece: the cache starts a new piece where the
    // widest would not fit, and leaves at most that much unused at a
    // piece's end. A wider row is packed aside and copied.
    if (maximum_ > RowCache::kChunkSize / 16)
        scratch_.resize(maximum_);
}

void RowCodec::appendRow(const std::byte* message, RowCache& cache)
{
    // An empty scratch_ marks rows narrow enough to pack in place; commitRow is then told the size
    // pack really used, not the maximum reserved.
    if (scratch_.empty()) {
        std::byte* const row = cache.reserveRow(maximum_);
        cache.commitRow(pack(message, row));
        return;
    }
    const std::size_t size = pack(message, scratch_.data());
    std::copy_n(scratch_.data(), size, cache.appendRow(size));
}

std::size_t RowCodec::pack(const std::byte* message, std::byte* row) const
{
    // Only NULL bits are set below, so whatever the memory held before must be cleared first.
    std::fill_n(row, bitmapBytes_, std::byte{0});
    std::byte* out = row + bitmapBytes_;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const ColumnDescription& column = columns_[i].description;
        short null = 0;
        if (column.nullable)
            std::memcpy(&null, message + column.nullOffset, sizeof null);
        if (null != 0)
            row[i >> 3] |= static_cast<std::byte>(1U << (i & 7));
        else
            out = columns_[i].converter->pack(column, message + column.offset, out);
    }
    return static_cast<std::size_t>(out - row);
}

FieldValue RowCodec::value(std::span<const std::byte> row, int column) const
{
    const std::byte* bitmap = row.data();
    const auto target = static_cast<std::size_t>(column);
    if (isNullIn(bitmap, target))
        return std::monostate{};
    const std::byte* in = bitmap + bitmapBytes_;
    // A NULL value takes no bytes, so its bit alone is enough to pass it. getText is called only
    // to move in past a text; its result is dropped.
    for (std::size_t i = 0; i < target; ++i) {
        if (isNullIn(bitmap, i))
            continue;
        const std::size_t fixed = columns_[i].converter->fixedSize;
        if (fixed != 0)
            in += fixed;
        else
            converter::getText(in);
    }
    return columns_[target].converter->read(columns_[target].description, in);
}

}  // namespace db
