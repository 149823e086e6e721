/*
 * Moves column values between the client library's buffer, the packed row bytes and FieldValue. A
 * pack function copies from data to out and returns the position just past what it wrote, ready
 * for whatever is packed next. The matching read function gets the start of those bytes and takes
 * scale, declared length and character set from the ColumnDescription, as none of these is packed.
 * Each pair meets in a Converter constant, so a change of layout must reach both functions, and
 * getText too where it concerns text.
 */
#include "db/rows/Converters.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "db/base/IscDateTime.h"
#include "db/encoding/Charset.h"
#include "db/rows/DecFloat.h"

namespace db::converter {
namespace {

// Text lengths below 255 take one byte; longer ones (VARCHAR tops out at
// 32765) are 255 followed by two bytes.
std::byte* putText(std::byte* out, const std::byte* data, std::size_t size)
{
    // 255 itself needs the long form, since that byte value marks it. A size of 300 is written as
    // 255, 44, 1: low byte first, 44 + 1 * 256.
    if (size < 255) {
        *out++ = static_cast<std::byte>(size);
    } else {
        *out++ = std::byte{255};
        *out++ = static_cast<std::byte>(size & 0xFF);
        *out++ = static_cast<std::byte>(size >> 8);
    }
    // packNothing passes a null pointer, which memcpy must not get even for zero bytes.
    if (size != 0)
        std::memcpy(out, data, size);
    return out + size;
}

std::byte* packChar(const ColumnDescription& column, const std::byte* data, std::byte* out)
{
    // Eight blanks at a time first: most of a CHAR column is often blanks.
    constexpr std::uint64_t kEightBlanks = 0x2020202020202020;
    auto size = static_cast<std::size_t>(column.length);
    // For ten bytes holding "ab" and eight blanks, one step here leaves size 2; the byte loop
    // below takes off what is not a full run of eight. An all-blank value ends as an empty text.
    while (size >= 8 && load<std::uint64_t>(data + size - 8) == kEightBlanks)
        size -= 8;
    while (size > 0 && data[size - 1] == std::byte{' '})
        --size;
    return putText(out, data, size);
}

std::byte* packWholeChar(const ColumnDescription& column, const std::byte* data, std::byte* out)
{
    // Nothing is trimmed, because readText, unlike readChar, puts no padding back.
    return putText(out, data, static_cast<std::size_t>(column.length));
}

std::byte* packVarChar(const ColumnDescription&, const std::byte* data, std::byte* out)
{
    // The buffer starts with a two-byte length in the machine's order; the text follows it.
    return putText(out, data + 2, load<std::uint16_t>(data));
}

std::byte* packNothing(const ColumnDescription&, const std::byte*, std::byte* out)
{
    // Leaves a single zero byte, the same as an empty text, so getText can step over it.
    return putText(out, nullptr, 0);
}

template <class T>
FieldValue readInteger(const ColumnDescription&, const std::byte* in)
{
    return static_cast<std::int64_t>(load<T>(in));
}

template <class T>
FieldValue readScaled(const ColumnDescription& column, const std::byte* in)
{
    return ScaledInt{static_cast<std::int64_t>(load<T>(in)), column.scale};
}

// A 128-bit integer is two 64-bit words in the machine's order, low first.
FieldValue readInt128(const ColumnDescription& column, const std::byte* in)
{
    // The high word is signed and carries the sign: -1 is a high word of -1 and a low word with
    // all bits set.
    return ScaledInt128{load<std::int64_t>(in + 8), load<std::uint64_t>(in), column.scale};
}

template <class T>
FieldValue readReal(const ColumnDescription&, const std::byte* in)
{
    return static_cast<double>(load<T>(in));
}

FieldValue readDec16(const ColumnDescription&, const std::byte* in)
{
    return decodeDecimal64(load<std::uint64_t>(in));
}

FieldValue readDec34(const ColumnDescription&, const std::byte* in)
{
    return decodeDecimal128(load<std::uint64_t>(in + 8), load<std::uint64_t>(in));
}

FieldValue readDate(const ColumnDescription&, const std::byte* in)
{
    return dateFromIsc(load<ISC_DATE>(in));
}

FieldValue readTime(const ColumnDescription&, const std::byte* in)
{
    return timeFromIsc(load<ISC_TIME>(in));
}

FieldValue readTimestamp(const ColumnDescription&, const std::byte* in)
{
    const auto ts = load<ISC_TIMESTAMP>(in);
    return Timestamp{dateFromIsc(ts.timestamp_date), timeFromIsc(ts.timestamp_time)};
}

FieldValue readBoolean(const ColumnDescription&, const std::byte* in)
{
    // Any byte other than zero counts as true.
    return *in != std::byte{0};
}

FieldValue readBlob(const ColumnDescription&, const std::byte* in)
{
    const auto quad = load<ISC_QUAD>(in);
    return BlobId{static_cast<std::uint32_t>(quad.gds_quad_high), quad.gds_quad_low};
}

// Counts characters by skipping continuation bytes (binary 10xxxxxx): the two bytes C3 A9 count as
// one.
std::size_t utf8Length(std::string_view text)
{
    std::size_t n = 0;
    for (char c : text)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// A CHAR of a set of one byte a character (NONE among them) is as many bytes
// long as it was declared characters, also where the code page reads two
// bytes as one character: the blanks taken off are put back as they were.
FieldValue readChar(const ColumnDescription& column, const std::byte* in)
{
    // getText moves only this function's own copy of the pointer.
    const std::string_view bytes = getText(in);
    std::string text = decodeToUtf8(column.textCharsetId, bytes);
    const int perCharacter = bytesPerCharacter(column.charsetId);
    // Puts back the blanks packChar took off. With length 20 and 4 bytes a character the column is
    // 5 characters wide, so "ab" gets three blanks.
    const auto characters = static_cast<std::size_t>(column.length / perCharacter);
    const std::size_t length = perCharacter == 1 ? bytes.size() : utf8Length(text);
    // The sizes are unsigned, so the subtraction below would wrap round without this test; a
    // longer text stays as it is.
    if (length < characters)
        text.append(characters - length, ' ');
    return text;
}

FieldValue readText(const ColumnDescription& column, const std::byte* in)
{
    return decodeToUtf8(column.textCharsetId, getText(in));
}

FieldValue readNull(const ColumnDescription&, const std::byte*) { return std::monostate{}; }

}  // namespace

// The view points into the packed bytes without copying them, so it lasts only as long as they do.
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

// In the fixed-width entries the first number, the size given to packFixed and the bytes the
// reader loads must agree. The variable-length ones, and kNull, have 0 there.
const Converter kSmallInt{2, packFixed<2>, readInteger<std::int16_t>};
const Converter kInteger{4, packFixed<4>, readInteger<std::int32_t>};
const Converter kBigInt{8, packFixed<8>, readInteger<std::int64_t>};
const Converter kScaled16{2, packFixed<2>, readScaled<std::int16_t>};
const Converter kScaled32{4, packFixed<4>, readScaled<std::int32_t>};
const Converter kScaled64{8, packFixed<8>, readScaled<std::int64_t>};
const Converter kInt128{16, packFixed<16>, readInt128};
const Converter kFloat{4, packFixed<4>, readReal<float>};
const Converter kDouble{8, packFixed<8>, readReal<double>};
const Converter kDec16{8, packFixed<8>, readDec16};
const Converter kDec34{16, packFixed<16>, readDec34};
const Converter kDate{4, packFixed<4>, readDate};
const Converter kTime{4, packFixed<4>, readTime};
const Converter kTimestamp{8, packFixed<8>, readTimestamp};
const Converter kBoolean{1, packFixed<1>, readBoolean};
const Converter kBlob{8, packFixed<8>, readBlob};
const Converter kChar{0, packChar, readChar};
const Converter kOctetsChar{0, packWholeChar, readText};  // padded with NULs, kept whole
const Converter kVarChar{0, packVarChar, readText};
const Converter kNull{0, packNothing, readNull};

}  // namespace db::converter
