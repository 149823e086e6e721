/*
 * Copies one column's entry of the metadata into a plain struct. The names become strings of its
 * own, so the result does not depend on the metadata staying alive; textCharsetId keeps its 0
 * here.
 */
#include "db/client/ColumnDescription.h"

#include "db/client/StatusVector.h"

namespace db {

ColumnDescription describeColumn(Firebird::IMessageMetadata& metadata, unsigned index)
{
    ObjectStatus status;
    Firebird::CheckStatusWrapper* const s = status.get();
    ColumnDescription d;
    d.type = static_cast<int>(metadata.getType(s, index));
    d.subtype = metadata.getSubType(s, index);
    d.scale = metadata.getScale(s, index);
    d.length = static_cast<int>(metadata.getLength(s, index));
    d.nullable = metadata.isNullable(s, index);
    // The low byte names the character set, the rest its collation.
    const auto charset = static_cast<int>(metadata.getCharSet(s, index) & 0xFF);
    // Only character columns and blobs of subtype 1 take the set: a value of 0x0104 gives 4, while
    // other types stay at 0.
    if (d.type == SQL_TEXT || d.type == SQL_VARYING || (d.type == SQL_BLOB && d.subtype == 1))
        d.charsetId = charset;
    d.name = metadata.getField(s, index);
    d.relation = metadata.getRelation(s, index);
    d.alias = metadata.getAlias(s, index);
    d.offset = metadata.getOffset(s, index);
    d.nullOffset = metadata.getNullOffset(s, index);
    status.check("IMessageMetadata");
    return d;
}

}  // namespace db
