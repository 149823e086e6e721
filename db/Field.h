#pragma once
// TField: one result column of an open query, as described by the server.

#include <string>

namespace db {

// The field's type as the user sees it. Chosen once when the statement is
// described; every value of the column is decoded by the matching converter.
enum class FieldType {
    SmallInt,  // 16-bit, scale 0
    Integer,   // 32-bit, scale 0
    BigInt,    // 64-bit, scale 0
    Numeric,   // 16/32/64-bit with a negative scale (value is ScaledInt)
    Float,     // single precision (value is double)
    Double,    // double precision, also a dialect-1 NUMERIC above 9 digits
    Date,
    Time,
    Timestamp,  // also a dialect-1 DATE column
    Char,
    VarChar,
    Boolean,
    Memo,  // text blob (value is BlobId; content decoded as text)
    Blob,  // any other blob (value is BlobId; content as bytes)
};

class TField {
public:
    TField(std::string name, FieldType type, int scale, int size, int charsetId)
        : name_(std::move(name)), type_(type), scale_(scale), size_(size), charsetId_(charsetId)
    {}

    // The column's alias or name as the server reports it.
    const std::string& fieldName() const { return name_; }
    FieldType dataType() const { return type_; }
    // Decimal scale (<= 0) of a Numeric field; 0 otherwise.
    int scale() const { return scale_; }
    // Declared length in characters for Char/VarChar, in bytes for others.
    int size() const { return size_; }
    // Firebird character-set id of Char/VarChar/Memo columns; 0 otherwise.
    int charsetId() const { return charsetId_; }
    // Width in characters a grid column needs to show a typical value.
    int displayWidth() const;
    // Numbers are right-aligned in the grid.
    bool isNumeric() const;

private:
    std::string name_;
    FieldType type_;
    int scale_;
    int size_;
    int charsetId_;
};

}  // namespace db
