#pragma once
// The one home of every SQL type the layer shows: for each, the field kind,
// the converter that packs a value into the row cache and reads it back, the
// grid's display width and alignment, and the keys a cell editor takes.
// A column's entry is chosen once, when the statement is described; adding
// a type is adding an entry to the table in SqlTypes.cpp.

#include <cstddef>

#include "db/base/FieldValue.h"
#include "db/client/ColumnDescription.h"
#include "db/rows/Field.h"

namespace db {

// Codes of the Firebird 4 types, which Firebird 3's headers lack.
namespace sqltype {
inline constexpr int kTimestampTzEx = 32748, kTimeTzEx = 32750, kInt128 = 32752,
                     kTimestampTz = 32754, kTimeTz = 32756, kDec16 = 32760, kDec34 = 32762;
}

enum class Alignment { Left, Right };

// The characters a cell editor of the type takes (besides the locale's
// decimal point where named).
enum class TypedKeys {
    Any,
    Integer,  // digits and a sign
    Exact,    // digits, a sign and the decimal point
    Real,     // digits, a sign, the decimal point and an exponent's E
};

struct Converter {
    std::size_t fixedSize;  // 0: a length-prefixed text
    // Packs the value whose bytes start at data; returns the end of what it wrote.
    std::byte* (*pack)(const ColumnDescription& column, const std::byte* data, std::byte* out);
    FieldValue (*read)(const ColumnDescription& column, const std::byte* in);
};

struct SqlType {
    int code;
    // Whether a column of the code is this entry (a scale, a character set);
    // nullptr: every column of the code.
    bool (*takes)(const ColumnDescription& column);
    FieldType kind;
    const Converter* converter;
    int (*displayWidth)(const ColumnDescription& column);
    Alignment alignment;
    TypedKeys keys;
};

// The entry of a described column; nullptr for a type the layer does not know.
const SqlType* sqlTypeOf(const ColumnDescription& column);
// The first entry of a field kind, for values made without a statement.
// Throws std::out_of_range for a kind the build has no entry of.
const SqlType& sqlTypeOf(FieldType kind);

}  // namespace db
