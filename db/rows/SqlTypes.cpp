/*
 * Holds the table that ties each SQL type code to its field kind, converter, display width,
 * alignment and editor keys, and the two searches over it. The table is built at the first search
 * and not changed afterwards, so the entries handed out stay valid. Both searches run from the top
 * and take the first match, one by type code and the entry's own test, the other by field kind,
 * which makes the order of the entries part of the behaviour.
 */
#include "db/rows/SqlTypes.h"

#include <stdexcept>
#include <vector>

#include "db/encoding/Charset.h"
#include "db/rows/Converters.h"

namespace db {
namespace {

// A scale of -2 means two digits after the point. scaled and whole exclude each other and together
// cover every scale, so a code listed with both always finds an entry.
bool scaled(const ColumnDescription& c) { return c.scale < 0; }
bool whole(const ColumnDescription& c) { return c.scale >= 0; }
bool octets(const ColumnDescription& c) { return c.charsetId == charset::kOctets; }
bool notOctets(const ColumnDescription& c) { return c.charsetId != charset::kOctets; }

// Makes a function of a constant width, since displayWidth is a function pointer.
template <int N>
int fixedWidth(const ColumnDescription&)
{
    return N;
}

// The declared digits, a sign and a point: NUMERIC(4), (9), (18), (38) by
// storage width.
int numericWidth(const ColumnDescription& c)
{
    // length is the storage size in bytes, not the declared digits: a NUMERIC(5,2) kept in 4 bytes
    // gets 9 + 2 = 11.
    switch (c.length) {
    case 2:
        return 4 + 2;
    case 4:
        return 9 + 2;
    case 8:
        return 18 + 2;
    default:
        return 38 + 2;
    }
}

// length counts bytes: 40 bytes at 4 bytes per character are 10 characters wide.
int textWidth(const ColumnDescription& c) { return c.length / bytesPerCharacter(c.charsetId); }

using A = Alignment;
using K = TypedKeys;
using F = FieldType;
namespace cv = converter;

// An entry with a test must stand before an entry of the same code without one: the text BLOB of
// subtype 1 would otherwise be taken as a plain Blob. Among entries of one kind the first stands
// for the kind, so SQL_VARYING has to precede SQL_NULL, which is a VarChar too.
std::vector<SqlType> makeTable()
{
    // A dialect-1 NUMERIC above 9 digits is a DOUBLE that still reports its
    // scale; the value is already scaled, so the scale plays no part. Time
    // zone entries whose converter the build lacks are left out.
    const std::vector<SqlType> all{
        {SQL_SHORT, scaled, F::Numeric, &cv::kScaled16, numericWidth, A::Right, K::Exact},
        {SQL_SHORT, whole, F::SmallInt, &cv::kSmallInt, fixedWidth<6>, A::Right, K::Integer},
        {SQL_LONG, scaled, F::Numeric, &cv::kScaled32, numericWidth, A::Right, K::Exact},
        {SQL_LONG, whole, F::Integer, &cv::kInteger, fixedWidth<11>, A::Right, K::Integer},
        {SQL_INT64, scaled, F::Numeric, &cv::kScaled64, numericWidth, A::Right, K::Exact},
        {SQL_INT64, whole, F::BigInt, &cv::kBigInt, fixedWidth<20>, A::Right, K::Integer},
        {sqltype::kInt128, scaled, F::Numeric, &cv::kInt128, numericWidth, A::Right, K::Exact},
        {sqltype::kInt128, whole, F::Int128, &cv::kInt128, fixedWidth<40>, A::Right, K::Integer},
        {SQL_FLOAT, nullptr, F::Float, &cv::kFloat, fixedWidth<18>, A::Right, K::Real},
        {SQL_DOUBLE, nullptr, F::Double, &cv::kDouble, fixedWidth<18>, A::Right, K::Real},
        {SQL_D_FLOAT, nullptr, F::Double, &cv::kDouble, fixedWidth<18>, A::Right, K::Real},
        // "-1.234567890123456E-383"; 34 digits with an exponent of four.
        {sqltype::kDec16, nullptr, F::DecFloat, &cv::kDec16, fixedWidth<23>, A::Right, K::Real},
        {sqltype::kDec34, nullptr, F::DecFloat, &cv::kDec34, fixedWidth<42>, A::Right, K::Real},
        {SQL_TYPE_DATE, nullptr, F::Date, &cv::kDate, fixedWidth<10>, A::Left, K::Any},
        {SQL_TYPE_TIME, nullptr, F::Time, &cv::kTime, fixedWidth<8>, A::Left, K::Any},
        {SQL_TIMESTAMP, nullptr, F::Timestamp, &cv::kTimestamp, fixedWidth<19>, A::Left, K::Any},
        // The time as TIME and TIMESTAMP show it, a blank and a zone name
        // as long as "Europe/Budapest".
        {sqltype::kTimeTz, nullptr, F::TimeTz, cv::kTimeTz, fixedWidth<24>, A::Left, K::Any},
        {sqltype::kTimeTzEx, nullptr, F::TimeTz, cv::kTimeTzEx, fixedWidth<24>, A::Left, K::Any},
        {sqltype::kTimestampTz, nullptr, F::TimestampTz, cv::kTimestampTz, fixedWidth<35>, A::Left,
         K::Any},
        {sqltype::kTimestampTzEx, nullptr, F::TimestampTz, cv::kTimestampTzEx, fixedWidth<35>,
         A::Left, K::Any},
        {SQL_TEXT, octets, F::Char, &cv::kOctetsChar, textWidth, A::Left, K::Any},
        {SQL_TEXT, notOctets, F::Char, &cv::kChar, textWidth, A::Left, K::Any},
        {SQL_VARYING, nullptr, F::VarChar, &cv::kVarChar, textWidth, A::Left, K::Any},
        {SQL_BOOLEAN, nullptr, F::Boolean, &cv::kBoolean, fixedWidth<5>, A::Left, K::Any},
        {SQL_BLOB, [](const ColumnDescription& c) { return c.subtype == 1; }, F::Memo, &cv::kBlob,
         fixedWidth<10>, A::Left, K::Any},
        {SQL_BLOB, nullptr, F::Blob, &cv::kBlob, fixedWidth<10>, A::Left, K::Any},
        {SQL_QUAD, nullptr, F::Blob, &cv::kBlob, fixedWidth<10>, A::Left, K::Any},
        // A bare NULL literal, shown as an empty text.
        {SQL_NULL, nullptr, F::VarChar, &cv::kNull, fixedWidth<0>, A::Left, K::Any},
    };
    // With the entries of no converter dropped, whoever gets an entry can use its converter
    // without a test, and a column of such a type is reported as unknown.
    std::vector<SqlType> table;
    for (const SqlType& type : all)
        if (type.converter != nullptr)
            table.push_back(type);
    return table;
}

const std::vector<SqlType>& table()
{
    static const std::vector<SqlType> instance = makeTable();
    return instance;
}

}  // namespace

const SqlType* sqlTypeOf(const ColumnDescription& column)
{
    for (const SqlType& type : table())
        if (type.code == column.type && (type.takes == nullptr || type.takes(column)))
            return &type;
    return nullptr;
}

const SqlType& sqlTypeOf(FieldType kind)
{
    // Where a kind has several entries the uppermost is returned: Numeric gives the SQL_SHORT one.
    // TimeTz finds none in a build without the zone converters and ends in the throw.
    for (const SqlType& type : table())
        if (type.kind == kind)
            return type;
    throw std::out_of_range("no SQL type of the field kind");
}

}  // namespace db
