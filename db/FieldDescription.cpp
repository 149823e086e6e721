#include "FieldDescription.h"

#include <string>

#include "Charset.h"

namespace db {
namespace {

std::string columnName(const XSQLVAR& var)
{
    if (var.aliasname_length > 0)
        return std::string(var.aliasname, var.aliasname_length);
    return std::string(var.sqlname, var.sqlname_length);
}

FieldType integerType(short sqlType, int scale)
{
    if (scale < 0)
        return FieldType::Numeric;
    switch (sqlType) {
    case SQL_SHORT:
        return FieldType::SmallInt;
    case SQL_LONG:
        return FieldType::Integer;
    default:
        return FieldType::BigInt;
    }
}

TField textField(std::string name, FieldType type, const XSQLVAR& var)
{
    const int charsetId = var.sqlsubtype & 0xFF;
    const int characters = var.sqllen / bytesPerCharacter(charsetId);
    return TField(std::move(name), type, 0, characters, charsetId);
}

}  // namespace

std::optional<TField> describeField(const XSQLVAR& var)
{
    std::string name = columnName(var);
    const short sqlType = static_cast<short>(var.sqltype & ~1);
    switch (sqlType) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        return TField(std::move(name), integerType(sqlType, var.sqlscale),
                      var.sqlscale < 0 ? var.sqlscale : 0, var.sqllen, 0);
    case SQL_FLOAT:
        return TField(std::move(name), FieldType::Float, 0, var.sqllen, 0);
    // A dialect-1 NUMERIC above 9 digits is a DOUBLE that still reports its
    // scale; the value is already scaled, so the scale is not kept.
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return TField(std::move(name), FieldType::Double, 0, var.sqllen, 0);
    case SQL_TYPE_DATE:
        return TField(std::move(name), FieldType::Date, 0, var.sqllen, 0);
    case SQL_TYPE_TIME:
        return TField(std::move(name), FieldType::Time, 0, var.sqllen, 0);
    case SQL_TIMESTAMP:
        return TField(std::move(name), FieldType::Timestamp, 0, var.sqllen, 0);
    case SQL_TEXT:
        return textField(std::move(name), FieldType::Char, var);
    case SQL_VARYING:
        return textField(std::move(name), FieldType::VarChar, var);
    case SQL_BOOLEAN:
        return TField(std::move(name), FieldType::Boolean, 0, var.sqllen, 0);
    // A text blob's character set travels in sqlscale.
    case SQL_BLOB:
        if (var.sqlsubtype == 1)
            return TField(std::move(name), FieldType::Memo, 0, 8, var.sqlscale);
        return TField(std::move(name), FieldType::Blob, 0, 8, 0);
    case SQL_QUAD:
        return TField(std::move(name), FieldType::Blob, 0, 8, 0);
    case SQL_ARRAY:
        return std::nullopt;
    // A bare NULL literal comes back as CHAR; here are only the types the
    // layer does not read, shown as an empty text.
    default:
        return TField(std::move(name), FieldType::VarChar, 0, 0, 0);
    }
}

}  // namespace db
