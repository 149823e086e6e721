/*
 * Derives from a column's type and size how the grid shows it: the width in characters and whether
 * it is right-aligned.
 */
#include "Field.h"

namespace db {
namespace {

// Digits an exact number of the given storage width can hold as declared
// (NUMERIC(4), NUMERIC(9), NUMERIC(18)).
int numericDigits(int storageBytes)
{
    switch (storageBytes) {
    case 2:
        return 4;
    case 4:
        return 9;
    default:
        return 18;
    }
}

}  // namespace

int TField::displayWidth() const
{
    switch (type_) {
    case FieldType::SmallInt:
        // The integer widths fit the longest value with its sign: -32768 takes 6 characters,
        // -2147483648 takes 11 and the lowest 64-bit number 20.
        return 6;
    case FieldType::Integer:
        return 11;
    case FieldType::BigInt:
        return 20;
    case FieldType::Numeric:
        // Here size_ is the storage width in bytes: 4 bytes give 9 digits and a width of 11.
        return numericDigits(size_) + 2;  // sign and point
    case FieldType::Float:
    case FieldType::Double:
        return 18;
    case FieldType::Date:
        return 10;
    case FieldType::Time:
        return 8;
    case FieldType::Timestamp:
        return 19;
    case FieldType::Char:
    case FieldType::VarChar:
        return size_;
    case FieldType::Boolean:
        return 5;
    case FieldType::Memo:
    case FieldType::Blob:
        return 10;
    }
    // Reached only if type_ holds none of the listed values.
    return size_;
}

bool TField::isNumeric() const
{
    switch (type_) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::BigInt:
    case FieldType::Numeric:
    case FieldType::Float:
    case FieldType::Double:
        return true;
    // A numeric type added later must be listed above, or the grid will not right-align it.
    default:
        return false;
    }
}

}  // namespace db
