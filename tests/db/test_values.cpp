// Every type a Firebird 3 select returns, as the layer hands it over: the
// field's description and the raw value, in dialect-3 and dialect-1
// databases, with text decoded by each column's own character set.

#include <gtest/gtest.h>

#include <ostream>

#include <cstdint>

#include "Components.h"
#include "Isql.h"
#include "ScratchDatabase.h"

namespace {

using db::FieldType;
using db::FieldValue;
using testsupport::Components;
using testsupport::ScratchDatabase;

// These 22 letters take 31 bytes in UTF-8, as nine of them are accented. The text therefore fits a
// varchar(30) only when the width counts characters, and a decoder that mistakes the character set
// changes ő and ű. It has no apostrophe, so it can be joined into SQL literals as it is.
const std::string kHungarian = "Árvíztűrő tükörfúrógép";

// Filled through isql with a UTF8 connection, so every literal reaches its
// column as the right letters of that column's character set.
const std::string kDialect3Setup =
    "create table v (\n"
    "  si smallint, i integer, bi bigint,\n"
    "  n41 numeric(4,1), n92 numeric(9,2), n182 numeric(18,2), d92 decimal(9,2),\n"
    "  f float, dp double precision,\n"
    "  dt date, tm time, ts timestamp,\n"
    "  c5 char(5) character set win1250, vc varchar(10) character set win1250,\n"
    "  cu char(3) character set utf8, vu varchar(30) character set utf8,\n"
    "  vw varchar(30) character set win1250, vl varchar(30) character set iso8859_2,\n"
    "  b boolean,\n"
    "  memo blob sub_type text character set utf8, memow blob sub_type text character set "
    "win1250,\n"
    "  bin blob sub_type binary);\n"
    "commit;\n"
    "insert into v values (-32768, 2147483647, 9223372036854775807,\n"
    "  -123.4, 1234567.89, -1234567890123456.78, 0.05,\n"
    "  1.5, 3.141592653589793,\n"
    "  '2024-02-29', '13:14:15.1234', '1858-11-17 23:59:59.9999',\n"
    "  'ab', 'abc', 'ő', '"
    + kHungarian + "', '" + kHungarian + "', '" + kHungarian
    + "',\n"
      "  true, '"
    + kHungarian + "', '" + kHungarian
    + "', x'00FF10');\n"
      "insert into v (si) values (null);\n"
      "commit;\n";

// One column of table v and what the layer must report for it. The size is in characters for CHAR
// and VARCHAR and in bytes for the rest, and the scale is a power of ten, so -2 means hundredths.
// The character set ids follow from the declarations: 51 for win1250, 4 for utf8, 22 for
// iso8859_2, 0 for columns without one.
struct FieldCase {
    const char* column;
    FieldType type;
    int size;
    int scale;
    int charsetId;
    int displayWidth;
    bool numeric;
    FieldValue value;
    // googletest finds this by its name and prints the column in failure messages instead of the
    // struct's raw bytes.
    friend void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.column; }
};

// The database and the open query are made once and shared by all cases, so a test here must only
// read and must leave the query open.
class Dialect3Values : public testing::TestWithParam<FieldCase> {
protected:
    static void SetUpTestSuite()
    {
        // The default character set is NONE, so text can be decoded rightly only from the set
        // declared on each column.
        database_ = new ScratchDatabase(3, "NONE");
        database_->isql(kDialect3Setup, "UTF8");
        components_ = new Components(database_->path());
        // The order fixes the row numbers the tests rely on: row 0 holds the values and row 1,
        // whose si is null, holds only nulls.
        components_->query.setSQL({"select * from v order by si nulls last"});
        components_->query.open();
        components_->query.last();
    }
    static void TearDownTestSuite()
    {
        // The components were made on the database's path, so they go before it.
        delete components_;
        delete database_;
    }
    // Finds a column's index by exact, case-sensitive name. Firebird stores unquoted names in
    // upper case, so "si" in the create statement is looked up as "SI". An unknown name throws and
    // fails the test, so no wrong index is used.
    static int column(const std::string& name)
    {
        const auto& fields = components_->query.fields();
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (fields[i].fieldName() == name)
                return static_cast<int>(i);
        throw std::runtime_error("no field " + name);
    }

    static ScratchDatabase* database_;
    static Components* components_;
};
ScratchDatabase* Dialect3Values::database_ = nullptr;
Components* Dialect3Values::components_ = nullptr;

TEST_P(Dialect3Values, FieldDescriptionValueAndNull)
{
    const FieldCase& expected = GetParam();
    const int col = column(expected.column);
    const db::TField& field = components_->query.fields()[static_cast<std::size_t>(col)];
    EXPECT_EQ(field.dataType(), expected.type);
    EXPECT_EQ(field.size(), expected.size);
    EXPECT_EQ(field.scale(), expected.scale);
    EXPECT_EQ(field.charsetId(), expected.charsetId);
    EXPECT_EQ(field.displayWidth(), expected.displayWidth);
    EXPECT_EQ(field.isNumeric(), expected.numeric);
    // The engine assigns blob ids, so there is no fixed value to expect; Dialect3Blobs checks what
    // the ids lead to.
    if (!std::holds_alternative<db::BlobId>(expected.value)) {
        // The comparison covers the variant's alternative as well as its value: an integer handed
        // over as a double would fail even if the numbers were equal.
        EXPECT_EQ(components_->query.value(0, col), expected.value);
    }
    EXPECT_TRUE(db::isNull(components_->query.value(1, col)));
}

// Exact numerics are expected as the stored integer and its scale: -123.4 in numeric(4,1) is -1234
// with scale -1, and 0.05 in decimal(9,2) is 5 with scale -2, its type reported as Numeric.
// Integer widths leave room for the sign: -32768 takes 6 characters. Fractions of a second count
// ten-thousandths, so 15.1234 gives 15 and 1234. The timestamp lies on 1858-11-17, day zero of
// Firebird's calendar, just before midnight. The column names become test names, so they must stay
// unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Types, Dialect3Values,
    testing::Values(
        FieldCase{"SI", FieldType::SmallInt, 2, 0, 0, 6, true, std::int64_t{-32768}},
        FieldCase{"I", FieldType::Integer, 4, 0, 0, 11, true, std::int64_t{2147483647}},
        FieldCase{"BI", FieldType::BigInt, 8, 0, 0, 20, true, std::int64_t{9223372036854775807}},
        FieldCase{"N41", FieldType::Numeric, 2, -1, 0, 6, true, db::ScaledInt{-1234, -1}},
        FieldCase{"N92", FieldType::Numeric, 4, -2, 0, 11, true, db::ScaledInt{123456789, -2}},
        FieldCase{"N182", FieldType::Numeric, 8, -2, 0, 20, true,
                  db::ScaledInt{-123456789012345678, -2}},
        FieldCase{"D92", FieldType::Numeric, 4, -2, 0, 11, true, db::ScaledInt{5, -2}},
        FieldCase{"F", FieldType::Float, 4, 0, 0, 18, true, 1.5},
        FieldCase{"DP", FieldType::Double, 8, 0, 0, 18, true, 3.141592653589793},
        FieldCase{"DT", FieldType::Date, 4, 0, 0, 10, false, db::Date{2024, 2, 29}},
        FieldCase{"TM", FieldType::Time, 4, 0, 0, 8, false, db::TimeOfDay{13, 14, 15, 1234}},
        FieldCase{"TS", FieldType::Timestamp, 8, 0, 0, 19, false,
                  db::Timestamp{{1858, 11, 17}, {23, 59, 59, 9999}}},
        // CHAR keeps its padding to the declared width in characters.
        FieldCase{"C5", FieldType::Char, 5, 0, 51, 5, false, std::string("ab   ")},
        FieldCase{"VC", FieldType::VarChar, 10, 0, 51, 10, false, std::string("abc")},
        // A UTF8 CHAR(3) arrives padded to 12 bytes; it is 3 characters wide.
        FieldCase{"CU", FieldType::Char, 3, 0, 4, 3, false, std::string("ő  ")},
        FieldCase{"VU", FieldType::VarChar, 30, 0, 4, 30, false, kHungarian},
        FieldCase{"VW", FieldType::VarChar, 30, 0, 51, 30, false, kHungarian},
        FieldCase{"VL", FieldType::VarChar, 30, 0, 22, 30, false, kHungarian},
        FieldCase{"B", FieldType::Boolean, 1, 0, 0, 5, false, true},
        FieldCase{"MEMO", FieldType::Memo, 8, 0, 4, 10, false, db::BlobId{}},
        FieldCase{"MEMOW", FieldType::Memo, 8, 0, 51, 10, false, db::BlobId{}},
        FieldCase{"BIN", FieldType::Blob, 8, 0, 0, 10, false, db::BlobId{}}),
    [](const auto& info) { return std::string(info.param.column); });

// The expected results of the two ways to read a blob: content is for blobContent, while text and
// latin1 are for blobText.
struct BlobCase {
    const char* column;
    std::string content;
    std::string text;
    bool latin1;
};

// A suite of its own, so the inherited setup runs again and makes a fresh database. Its tests use
// TEST_F and have no parameter, so they must not call GetParam().
class Dialect3Blobs : public Dialect3Values {};

// The content: text decoded, binary as stored. As text, binary bytes that
// are no UTF-8 (0xFF) are read as Latin-1.
TEST_F(Dialect3Blobs, ContentIsReadOnDemandTextDecodedBinaryAsStored)
{
    // The binary strings are built with an explicit length of 3 because they begin with a zero
    // byte, where a plain literal would end and leave an empty string.
    for (const BlobCase& blob :
         {BlobCase{"MEMO", kHungarian, kHungarian, false},
          BlobCase{"MEMOW", kHungarian, kHungarian, false},
          BlobCase{"BIN", std::string("\x00\xff\x10", 3), std::string("\x00\xff\x10", 3), true}}) {
        const int col = column(blob.column);
        const FieldValue id = components_->query.value(0, col);
        // Stops here on another type, since std::get below would throw.
        ASSERT_TRUE(std::holds_alternative<db::BlobId>(id)) << blob.column;
        EXPECT_EQ(components_->query.blobContent(col, std::get<db::BlobId>(id)), blob.content)
            << blob.column;
        const db::BlobText text = components_->query.blobText(col, std::get<db::BlobId>(id));
        EXPECT_EQ(text.bytes, blob.text) << blob.column;
        // The flag alone tells the two readings apart: for BIN the bytes are the same as its
        // content, and only latin1 says how to read them.
        EXPECT_EQ(text.latin1, blob.latin1) << blob.column;
    }
}

// A blob far longer than one read buffer comes back whole.
TEST(LongBlob, IsReadWhole)
{
    ScratchDatabase d(3, "UTF8");
    // The blob is built from eight pieces because a single one would pass the limit of a varchar:
    // 8000 UTF8 characters may need 32000 bytes, and the limit is 32765. The terminator is changed
    // to ^ so that the semicolons inside the block do not end the statement.
    d.isql("create table bb (memo blob sub_type text character set utf8); commit;\n"
           "set term ^ ;\n"
           "execute block as declare b blob sub_type text character set utf8 = '';\n"
           "declare i integer = 0; begin\n"
           "  while (i < 8) do begin b = b || rpad('', 8000, 'ő123456789'); i = i + 1; end\n"
           "  insert into bb values (:b);\n"
           "end ^\n"
           "set term ; ^\n"
           "commit;\n",
           "UTF8");
    Components c(d.path());
    c.query.setSQL({"select memo from bb"});
    c.query.open();
    std::string expected;
    // Each piece of 8000 characters holds the ten-character pattern 800 times, and eight pieces
    // make 6400. With ő taking two bytes, a pattern is 11 bytes and the whole is 70400.
    for (int i = 0; i < 6400; ++i)
        expected += "ő123456789";
    const std::string content = c.query.blobContent(0, std::get<db::BlobId>(c.query.value(0, 0)));
    EXPECT_EQ(content.size(), expected.size());
    // Compared as a bool so that a failure does not print both long texts; the size check above
    // shows how much is missing.
    EXPECT_TRUE(content == expected);
}

// One statement that returns a single column, with the type and value expected in its first row.
struct Dialect1Case {
    const char* name;
    const char* sql;
    FieldType type;
    FieldValue value;
    // The text value is padded to the engine's identifier length.
    bool identifier = false;
    friend void PrintTo(const Dialect1Case& c, std::ostream* os) { *os << c.name; }
};

class Dialect1Values : public testing::TestWithParam<Dialect1Case> {
protected:
    static void SetUpTestSuite()
    {
        // In dialect 1 a DATE also holds the time of day, and a NUMERIC of more than nine digits
        // is stored as a double, which is why w has one column on each side of that border.
        database_ = new ScratchDatabase(
            1, "WIN1250",
            "create table w (n152 numeric(15,2), n92 numeric(9,2), d date);\n"
            "commit;\n"
            "insert into w values (1234567890123.45, -0.01, '2024-02-29 10:11:12');\n"
            "commit;\n");
        components_ = new Components(database_->path());
    }
    static void TearDownTestSuite()
    {
        delete components_;
        delete database_;
    }
    static ScratchDatabase* database_;
    static Components* components_;
};
ScratchDatabase* Dialect1Values::database_ = nullptr;
Components* Dialect1Values::components_ = nullptr;

TEST_P(Dialect1Values, TypeAndValue)
{
    db::TIBQuery& q = components_->query;
    q.setSQL({GetParam().sql});
    q.open();
    // An assertion, because the next line reads the first field.
    ASSERT_EQ(q.fields().size(), 1u);
    EXPECT_EQ(q.fields()[0].dataType(), GetParam().type);
    // A copy, since the parameter is const and may need padding: "RDB$DATABASE" has 12 characters
    // and gets 19 spaces on Firebird 3, or 51 from Firebird 4 on.
    FieldValue expected = GetParam().value;
    if (GetParam().identifier) {
        std::string& name = std::get<std::string>(expected);
        name.resize(testsupport::identifierLength(testsupport::firebirdMajor()), ' ');
    }
    EXPECT_EQ(q.value(0, 0), expected);
    // The query is shared, so each case closes it before the next one sets its own statement.
    q.close();
}

// Several results differ by dialect: 7/2 is 3.5 here but 3 in dialect 3, and count(*) is an
// Integer here but a BigInt there. The value -0.01 checks that the sign survives when the whole
// part is zero: it is -1 with scale -2.
INSTANTIATE_TEST_SUITE_P(
    Cases, Dialect1Values,
    testing::Values(
        // A DOUBLE that still reports scale -2: the scale must not be applied again.
        Dialect1Case{"Numeric15IsDouble", "select n152 from w", FieldType::Double,
                     1234567890123.45},
        Dialect1Case{"Numeric9StaysScaled", "select n92 from w", FieldType::Numeric,
                     db::ScaledInt{-1, -2}},
        Dialect1Case{"DateIsTimestamp", "select d from w", FieldType::Timestamp,
                     db::Timestamp{{2024, 2, 29}, {10, 11, 12, 0}}},
        Dialect1Case{"CountIsInteger", "select count(*) from w", FieldType::Integer,
                     std::int64_t{1}},
        Dialect1Case{"DivisionIsDouble", "select 7/2 from rdb$database", FieldType::Double, 3.5},
        // System-table names are CHAR(31) UNICODE_FSS, sent as 93 bytes, and
        // CHAR(63) from Firebird 4 on.
        Dialect1Case{"SystemNameIsCharOfTheIdentifierLength",
                     "select rdb$relation_name from rdb$relations where rdb$relation_id = 1",
                     FieldType::Char, std::string("RDB$DATABASE"), true}),
    [](const auto& info) { return info.param.name; });

// The parameter is the default character set of the database, which the name column takes over as
// it declares none.
class HungarianText : public testing::TestWithParam<const char*> {};

// The statement text goes out in the database's default character set, and
// the column's bytes come back decoded by the column's set, so typed text
// matches, stores as the same letters and reads back unchanged.
TEST_P(HungarianText, StoredMatchedAndReadBackAsTyped)
{
    ScratchDatabase d(1, GetParam(), "create table h (id integer, name varchar(40)); commit;");
    {
        // This block ends the layer's connection before isql opens its own.
        Components c(d.path());
        c.query.setSQL({"insert into h values (1, '" + kHungarian + "')"});
        c.query.open();
        // Without the commit, isql's separate transaction could not see the row.
        c.transaction.commit();
        c.query.setSQL({"select id, name from h", "where name = '" + kHungarian + "'"});
        c.query.open();
        ASSERT_EQ(c.query.fetchedRowCount(), 1);
        EXPECT_EQ(c.query.value(0, 1), FieldValue(kHungarian));
        c.database.close();
    }
    // isql reads the stored letters independently: a wrong encoding undone by an equally wrong
    // decoding would pass the checks above but not this one. The text is searched for because isql
    // prints a heading around it.
    const std::string out = d.isql("select name from h;", "UTF8");
    EXPECT_NE(out.find(kHungarian), std::string::npos) << out;
}

// Each of these sets has all the letters of kHungarian; a set without ő and ű, such as ISO8859_1,
// could not store them.
INSTANTIATE_TEST_SUITE_P(Charsets, HungarianText, testing::Values("WIN1250", "UTF8", "ISO8859_2"));

}  // namespace
