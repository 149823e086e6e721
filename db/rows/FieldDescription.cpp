/*
 * Builds a TField from a described column, taking the kind, width and alignment from its
 * type-table entry.
 */
#include "db/rows/FieldDescription.h"

#include <string>

#include "db/base/Errors.h"
#include "db/rows/SqlTypes.h"

namespace db {

std::optional<TField> describeField(const ColumnDescription& column)
{
    // Tested before the lookup, so an array is left out quietly and does not throw.
    if (column.type == SQL_ARRAY)
        return std::nullopt;
    const SqlType* type = sqlTypeOf(column);
    if (type == nullptr)
        throw EIBClientError("Column " + column.title()
                             + " has a data type this program cannot show (SQL type "
                             + std::to_string(column.type) + ")");
    // Text is sized by displayWidth, not in bytes; a blob by its 8-byte id.
    int size = column.length;
    if (type->kind == FieldType::Char || type->kind == FieldType::VarChar)
        size = type->displayWidth(column);
    else if (type->kind == FieldType::Memo || type->kind == FieldType::Blob)
        size = 8;
    return TField(column.title(), *type, type->kind == FieldType::Numeric ? column.scale : 0, size,
                  column.charsetId, type->displayWidth(column));
}

}  // namespace db
