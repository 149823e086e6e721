#include "ColumnDescription.h"

namespace db {

ColumnDescription describeVariable(const XSQLVAR& var)
{
    ColumnDescription d;
    d.type = var.sqltype & ~1;
    d.subtype = var.sqlsubtype;
    d.scale = var.sqlscale;
    d.length = var.sqllen;
    d.nullable = (var.sqltype & 1) != 0;
    // A text column's character set is the low byte of its subtype; a text
    // blob's travels in its scale.
    if (d.type == SQL_TEXT || d.type == SQL_VARYING)
        d.charsetId = var.sqlsubtype & 0xFF;
    else if (d.type == SQL_BLOB && var.sqlsubtype == 1)
        d.charsetId = var.sqlscale;
    d.name.assign(var.sqlname, static_cast<std::size_t>(var.sqlname_length));
    d.alias.assign(var.aliasname, static_cast<std::size_t>(var.aliasname_length));
    d.relation.assign(var.relname, static_cast<std::size_t>(var.relname_length));
    return d;
}

}  // namespace db
