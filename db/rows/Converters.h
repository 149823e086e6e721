#pragma once
// The converters of the type table: each packs a column's value from the
// bytes the client library wrote into the row cache's compact form, and
// reads it back as a FieldValue. Numbers, dates and blob ids keep their
// storage width; text is its real length behind a 1- or 3-byte length.

#include <cstring>
#include <string_view>

#include "db/rows/SqlTypes.h"

namespace db::converter {

extern const Converter kSmallInt, kInteger, kBigInt, kScaled16, kScaled32, kScaled64, kInt128,
    kFloat, kDouble, kDec16, kDec34, kDate, kTime, kTimestamp, kBoolean, kBlob, kChar, kOctetsChar,
    kVarChar, kNull;
// Present when the headers the program is built with declare Firebird 4's
// time-zone helpers; nullptr otherwise (the types are then unknown).
extern const Converter* const kTimestampTz;
extern const Converter* const kTimeTz;
extern const Converter* const kTimestampTzEx;
extern const Converter* const kTimeTzEx;

// Steps over a packed text and returns it.
std::string_view getText(const std::byte*& in);

// A value of type T from bytes that need not be aligned for it.
template <class T>
T load(const void* p)
{
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Packs a value of N bytes as it stands.
template <std::size_t N>
std::byte* packFixed(const ColumnDescription&, const std::byte* data, std::byte* out)
{
    std::memcpy(out, data, N);
    return out + N;
}

}  // namespace db::converter
