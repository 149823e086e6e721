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

std::size_t packedMaximum(const Converter& converter, const ColumnDescription& column)
{
    return converter.fixedSize != 0 ? converter.fixedSize
                                    : static_cast<std::size_t>(column.length) + 3;
}

bool isNullIn(const std::byte* bitmap, std::size_t column)
{
    return (std::to_integer<unsigned>(bitmap[column >> 3]) >> (column & 7) & 1U) != 0;
}

}  // namespace

RowCodec::RowCodec() = default;
RowCodec::~RowCodec() = default;
RowCodec::RowCodec(RowCodec&&) noexcept = default;
RowCodec& RowCodec::operator=(RowCodec&&) noexcept = default;

RowCodec::RowCodec(const std::vector<ColumnDescription>& columns, const std::vector<TField>& fields,
                   const std::vector<int>& varIndex, int codePageId)
    : bitmapBytes_((fields.size() + 7) / 8)
{
    std::size_t maximum = bitmapBytes_;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Converter* converter = fields[i].sqlType().converter;
        columns_.push_back(
            Column{converter, columns[static_cast<std::size_t>(varIndex[i])]});
        ColumnDescription& description = columns_.back().description;
        description.textCharsetId = textCharacterSet(description.charsetId, codePageId);
        maximum += packedMaximum(*converter, columns_.back().description);
    }
    scratch_.resize(maximum);
}

void RowCodec::appendRow(const std::byte* message, RowCache& cache)
{
    // With every column an array there is nothing to pack, and scratch_ has
    // no storage at all: the standard algorithms take a null pointer with a
    // count of 0, memset and memcpy do not.
    std::byte* const row = scratch_.data();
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
    const auto size = static_cast<std::size_t>(out - row);
    std::copy_n(row, size, cache.appendRow(size));
}

FieldValue RowCodec::value(std::span<const std::byte> row, int column) const
{
    const std::byte* bitmap = row.data();
    const auto target = static_cast<std::size_t>(column);
    if (isNullIn(bitmap, target))
        return std::monostate{};
    const std::byte* in = bitmap + bitmapBytes_;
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
