/*
 * Packs a fetched row into one compact run of bytes for a RowCache and turns single columns of it
 * back into field values. A packed row is a bitmap with one bit per column, set for null, followed
 * by the values of the other columns back to back. The constructor picks a converter for each
 * column once; appendRow then calls its pack function and value its read function. No offsets are
 * stored, so value walks over the columns before the wanted one, and both directions must agree on
 * every size.
 */
#include "RowCodec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "Charset.h"
#include "IscDateTime.h"
#include "RowCache.h"

namespace db {

// pack returns the position just after what it wrote, and read gets the position where pack began.
// A fixedSize other than 0 must equal the bytes pack writes, because value skips the column by
// that number alone.
struct RowCodec::Converter {
    std::size_t fixedSize;  // 0: a length-prefixed text
    std::byte* (*pack)(const XSQLVAR& var, std::byte* out);
    FieldValue (*read)(const Column& column, const std::byte* in);
};

struct RowCodec::Column {
    const Converter* converter;
    int var;
    int charsetId;
    int characters;
    bool bytePadded;  // CHAR of one byte per character: its length is in bytes
    int scale;
};

namespace {

using Column = RowCodec::Column;
using Converter = RowCodec::Converter;

// Packed values follow each other without padding and may sit at any address, so they are copied
// out instead of being read through a cast pointer.
template <class T>
T load(const void* p)
{
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Text lengths below 255 take one byte; longer ones (VARCHAR tops out at
// 32765) are 255 followed by two bytes.
std::byte* putText(std::byte* out, const char* data, std::size_t size)
{
    // 254 is the largest length held in one byte. A text of 300 bytes starts with 255, 0x2C, 0x01,
    // the low byte first.
    if (size < 255) {
        *out++ = static_cast<std::byte>(size);
    } else {
        *out++ = std::byte{255};
        *out++ = static_cast<std::byte>(size & 0xFF);
        *out++ = static_cast<std::byte>(size >> 8);
    }
    std::memcpy(out, data, size);
    return out + size;
}

// Moves the caller's pointer past the text, which value also uses just to skip a column. The view
// points into the packed row and copies nothing.
std::string_view getText(const std::byte*& in)
{
    std::size_t size = std::to_integer<std::size_t>(*in++);
    if (size == 255) {
        size = std::to_integer<std::size_t>(in[0]) | std::to_integer<std::size_t>(in[1]) << 8;
        in += 2;
    }
    std::string_view text(reinterpret_cast<const char*>(in), size);
    in += size;
    return text;
}

template <std::size_t N>
std::byte* packFixed(const XSQLVAR& var, std::byte* out)
{
    std::memcpy(out, var.sqldata, N);
    return out + N;
}

std::byte* packChar(const XSQLVAR& var, std::byte* out)
{
    // CHAR data arrives filled with blanks up to sqllen. They are dropped to save room, and
    // readChar puts them back from the declared length.
    std::size_t size = static_cast<std::size_t>(var.sqllen);
    while (size > 0 && var.sqldata[size - 1] == ' ')
        --size;
    return putText(out, var.sqldata, size);
}

std::byte* packWholeChar(const XSQLVAR& var, std::byte* out)
{
    return putText(out, var.sqldata, static_cast<std::size_t>(var.sqllen));
}

std::byte* packVarChar(const XSQLVAR& var, std::byte* out)
{
    // VARCHAR data starts with its own two-byte length, and the text follows it.
    const auto size = static_cast<std::size_t>(load<std::uint16_t>(var.sqldata));
    return putText(out, var.sqldata + 2, size);
}

// The length byte of an empty text, so that the row is walked as for any
// text; memcpy takes no null pointer, even with a count of 0.
std::byte* packNothing(const XSQLVAR&, std::byte* out)
{
    *out++ = std::byte{0};
    return out;
}

template <class T>
FieldValue readInteger(const Column&, const std::byte* in)
{
    return static_cast<std::int64_t>(load<T>(in));
}

template <class T>
FieldValue readScaled(const Column& column, const std::byte* in)
{
    return ScaledInt{static_cast<std::int64_t>(load<T>(in)), column.scale};
}

template <class T>
FieldValue readReal(const Column&, const std::byte* in)
{
    return static_cast<double>(load<T>(in));
}

FieldValue readDate(const Column&, const std::byte* in) { return dateFromIsc(load<ISC_DATE>(in)); }

FieldValue readTime(const Column&, const std::byte* in) { return timeFromIsc(load<ISC_TIME>(in)); }

FieldValue readTimestamp(const Column&, const std::byte* in)
{
    const auto ts = load<ISC_TIMESTAMP>(in);
    return Timestamp{dateFromIsc(ts.timestamp_date), timeFromIsc(ts.timestamp_time)};
}

FieldValue readBoolean(const Column&, const std::byte* in) { return *in != std::byte{0}; }

FieldValue readBlob(const Column&, const std::byte* in)
{
    const auto quad = load<ISC_QUAD>(in);
    return BlobId{static_cast<std::uint32_t>(quad.gds_quad_high), quad.gds_quad_low};
}

std::size_t utf8Length(std::string_view text)
{
    // Counts the bytes that are not continuation bytes (10xxxxxx), so the two bytes C3 A9 count as
    // one character.
    std::size_t n = 0;
    for (char c : text)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// A CHAR of character set NONE is as many bytes long as it was declared
// characters, also where the code page reads two bytes as one character: the
// blanks taken off are put back as they were.
FieldValue readChar(const Column& column, const std::byte* in)
{
    const std::string_view bytes = getText(in);
    std::string text = decodeToUtf8(column.charsetId, bytes);
    // A CHAR(5) holding "ab" was packed as two bytes and gets three blanks here. The bytes are
    // counted before decoding and the characters after it, since decoding can change the number of
    // bytes.
    const std::size_t length = column.bytePadded ? bytes.size() : utf8Length(text);
    if (length < static_cast<std::size_t>(column.characters))
        text.append(static_cast<std::size_t>(column.characters) - length, ' ');
    return text;
}

FieldValue readText(const Column& column, const std::byte* in)
{
    return decodeToUtf8(column.charsetId, getText(in));
}

FieldValue readNull(const Column&, const std::byte*) { return std::monostate{}; }

constexpr Converter kSmallInt{2, packFixed<2>, readInteger<std::int16_t>};
constexpr Converter kInteger{4, packFixed<4>, readInteger<std::int32_t>};
constexpr Converter kBigInt{8, packFixed<8>, readInteger<std::int64_t>};
constexpr Converter kScaled16{2, packFixed<2>, readScaled<std::int16_t>};
constexpr Converter kScaled32{4, packFixed<4>, readScaled<std::int32_t>};
constexpr Converter kScaled64{8, packFixed<8>, readScaled<std::int64_t>};
constexpr Converter kFloat{4, packFixed<4>, readReal<float>};
constexpr Converter kDouble{8, packFixed<8>, readReal<double>};
constexpr Converter kDate{4, packFixed<4>, readDate};
constexpr Converter kTime{4, packFixed<4>, readTime};
constexpr Converter kTimestamp{8, packFixed<8>, readTimestamp};
constexpr Converter kBoolean{1, packFixed<1>, readBoolean};
constexpr Converter kBlob{8, packFixed<8>, readBlob};
constexpr Converter kChar{0, packChar, readChar};
constexpr Converter kOctetsChar{0, packWholeChar, readText};  // padded with NULs, kept whole
constexpr Converter kVarChar{0, packVarChar, readText};
constexpr Converter kNull{0, packNothing, readNull};

const Converter* converterFor(const XSQLVAR& var, const TField& field)
{
    // The server sends a NUMERIC as a plain integer, so sqltype alone cannot tell the two apart;
    // the field's type decides whether the scale goes with the value.
    const bool scaled = field.dataType() == FieldType::Numeric;
    // The lowest bit of sqltype only says that the column can be null, so it is masked off before
    // the comparison.
    switch (var.sqltype & ~1) {
    case SQL_SHORT:
        return scaled ? &kScaled16 : &kSmallInt;
    case SQL_LONG:
        return scaled ? &kScaled32 : &kInteger;
    case SQL_INT64:
        return scaled ? &kScaled64 : &kBigInt;
    case SQL_FLOAT:
        return &kFloat;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return &kDouble;
    case SQL_TYPE_DATE:
        return &kDate;
    case SQL_TYPE_TIME:
        return &kTime;
    case SQL_TIMESTAMP:
        return &kTimestamp;
    case SQL_BOOLEAN:
        return &kBoolean;
    case SQL_BLOB:
    case SQL_QUAD:
        return &kBlob;
    case SQL_TEXT:
        return field.charsetId() == charset::kOctets ? &kOctetsChar : &kChar;
    case SQL_VARYING:
        return &kVarChar;
    default:  // a type the layer does not read: an empty text, as describeField makes it
        return &kNull;
    }
}

// The most bytes pack can write for the column. A text needs at most sqllen bytes and the
// three-byte form of its length.
std::size_t packedMaximum(const Converter& converter, const XSQLVAR& var)
{
    return converter.fixedSize != 0 ? converter.fixedSize
                                    : static_cast<std::size_t>(var.sqllen) + 3;
}

bool isNullIn(const std::byte* bitmap, std::size_t column)
{
    // Column 10 is bit 2 of byte 1: 10 >> 3 is 1 and 10 & 7 is 2. appendRow sets the bits in the
    // same order.
    return (std::to_integer<unsigned>(bitmap[column >> 3]) >> (column & 7) & 1U) != 0;
}

}  // namespace

// These are defined here because Column, which columns_ holds by value, is complete only in this
// file.
RowCodec::RowCodec() = default;
RowCodec::~RowCodec() = default;
RowCodec::RowCodec(RowCodec&&) noexcept = default;
RowCodec& RowCodec::operator=(RowCodec&&) noexcept = default;

RowCodec::RowCodec(const Sqlda& output, const std::vector<TField>& fields,
                   const std::vector<int>& varIndex, int codePageId)
    : bitmapBytes_((fields.size() + 7) / 8)
{
    // Adds up the largest size a row can have, so that appendRow can write into scratch_ without
    // checking for room. varIndex needs an entry for every field.
    std::size_t maximum = bitmapBytes_;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const XSQLVAR& var = output.var(varIndex[i]);
        const Converter* converter = converterFor(var, fields[i]);
        columns_.push_back(Column{
            converter, varIndex[i], textCharacterSet(fields[i].charsetId(), codePageId),
            fields[i].size(), bytesPerCharacter(fields[i].charsetId()) == 1, fields[i].scale()});
        maximum += packedMaximum(*converter, var);
    }
    scratch_.resize(maximum);
}

void RowCodec::appendRow(const Sqlda& output, RowCache& cache)
{
    // With every column an array there is nothing to pack, and scratch_ has
    // no storage at all: the standard algorithms take a null pointer with a
    // count of 0, memset and memcpy do not.
    std::byte* const row = scratch_.data();
    std::fill_n(row, bitmapBytes_, std::byte{0});
    std::byte* out = row + bitmapBytes_;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const XSQLVAR& var = output.var(columns_[i].var);
        // The indicator is read only when the type is marked as nullable, and a negative one means
        // null. A null column sets its bit and adds no bytes, so out stays where it is.
        if ((var.sqltype & 1) != 0 && *var.sqlind < 0)
            row[i >> 3] |= static_cast<std::byte>(1U << (i & 7));
        else
            out = columns_[i].converter->pack(var, out);
    }
    // The size is known only after packing, which is why the row is built in scratch_ first; the
    // cache then reserves exactly that much.
    const auto size = static_cast<std::size_t>(out - row);
    std::copy_n(row, size, cache.appendRow(size));
}

FieldValue RowCodec::value(std::span<const std::byte> row, int column) const
{
    const std::byte* bitmap = row.data();
    const auto target = static_cast<std::size_t>(column);
    // This test comes before the walk because a null column has no bytes to read.
    if (isNullIn(bitmap, target))
        return std::monostate{};
    const std::byte* in = bitmap + bitmapBytes_;
    // For an INTEGER, a null and the VARCHAR "abc" before column 3 of four, the walk starts after
    // one bitmap byte, adds 4, nothing, then 1 + 3, and ends at offset 9.
    for (std::size_t i = 0; i < target; ++i) {
        if (isNullIn(bitmap, i))
            continue;
        const std::size_t fixed = columns_[i].converter->fixedSize;
        if (fixed != 0)
            in += fixed;
        else
            getText(in);
    }
    return columns_[target].converter->read(columns_[target], in);
}

}  // namespace db
