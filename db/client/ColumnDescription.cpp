#include "db/client/ColumnDescription.h"

#include <algorithm>
#include <cstring>

namespace db {
namespace {

// A client library may report a name's whole length, up to 63 bytes from a
// Firebird 4 server, while it copied only what the XSQLDA's field holds: the
// text ends at the field's end or at its first NUL.
template <std::size_t N>
std::string fieldText(const char (&field)[N], short length)
{
    const std::size_t held =
        std::min<std::size_t>(static_cast<std::size_t>(std::max<short>(length, 0)), N);
    return std::string(field, strnlen(field, held));
}

}  // namespace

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
    d.name = fieldText(var.sqlname, var.sqlname_length);
    d.alias = fieldText(var.aliasname, var.aliasname_length);
    d.relation = fieldText(var.relname, var.relname_length);
    return d;
}

}  // namespace db
