#pragma once
// TField: one result column of an open query, as described by the server.

#include <string>

namespace db {

struct SqlType;
enum class TypedKeys;

// The field's type as the user sees it. Chosen once when the statement is
// described; every value of the column is decoded by the matching converter.
enum class FieldType {
    SmallInt,  // 16-bit, scale 0
    Integer,   // 32-bit, scale 0
    BigInt,    // 64-bit, scale 0
    Int128,    // 128-bit, scale 0 (value is ScaledInt128)
    Numeric,   // 16/32/64-bit with a negative scale (value is ScaledInt), 128-bit (ScaledInt128)
    Float,     // single precision (value is double)
    Double,    // double precision, also a dialect-1 NUMERIC above 9 digits
    DecFloat,  // DECFLOAT(16) and (34) (value is DecFloat)
    Date,
    Time,
    Timestamp,    // also a dialect-1 DATE column
    TimeTz,       // TIME WITH TIME ZONE (value is TimeTz)
    TimestampTz,  // TIMESTAMP WITH TIME ZONE (value is TimestampTz)
    Char,
    VarChar,
    Boolean,
    Memo,  // text blob (value is BlobId; content decoded as text)
    Blob,  // any other blob (value is BlobId; content as bytes)
};

class TField {
public:
    TField(std::string name, const SqlType& type, int scale, int size, int charsetId,
           int displayWidth)
        : name_(std::move(name)), type_(&type), scale_(scale), size_(size), charsetId_(charsetId),
          displayWidth_(displayWidth)
    {}

    // The column's alias or name as the server reports it.
    const std::string& fieldName() const { return name_; }
    FieldType dataType() const;
    // The column's entry in the type table.
    const SqlType& sqlType() const { return *type_; }
    // Decimal scale (<= 0) of a Numeric field; 0 otherwise.
    int scale() const { return scale_; }
    // Declared length in characters for Char/VarChar, in bytes for others.
    int size() const { return size_; }
    // Firebird character-set id of Char/VarChar/Memo columns; 0 otherwise.
    int charsetId() const { return charsetId_; }
    // Width in characters a grid column needs to show a typical value.
    int displayWidth() const { return displayWidth_; }
    // Numbers are right-aligned in the grid.
    bool isNumeric() const;
    // What a cell editor of the field takes.
    TypedKeys typedKeys() const;

private:
    std::string name_;
    const SqlType* type_;
    int scale_;
    int size_;
    int charsetId_;
    int displayWidth_;
};

}  // namespace db
