// A column of a type the layer does not know is refused at describe time,
// named with its type's code, rather than shown as empty cells.

#include <gtest/gtest.h>

#include "db/base/Errors.h"
#include "db/rows/Converters.h"
#include "db/rows/FieldDescription.h"
#include "db/rows/SessionBinding.h"

namespace {

TEST(SqlTypes, UnknownTypeIsRefusedNamingColumnAndCode)
{
    db::ColumnDescription column;
    column.type = 32744;  // no Firebird type has this code
    column.length = 8;
    column.name = "AMOUNT";
    column.alias = "TOTAL_AMOUNT";
    try {
        db::describeField(column);
        FAIL() << "a column of an unknown type was described";
    } catch (const db::EIBClientError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("TOTAL_AMOUNT"), std::string::npos) << message;
        EXPECT_NE(message.find("32744"), std::string::npos) << message;
    }
}

// The byte layouts of the SQL types seen through both interfaces are the
// same, so a known type is taken whatever its nullable bit and names.
TEST(SqlTypes, KnownTypeIsDescribedFromThePlainDescription)
{
    db::ColumnDescription column;
    column.type = SQL_INT64;
    column.scale = -2;
    column.length = 8;
    column.name = "N182";
    const auto field = db::describeField(column);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->fieldName(), "N182");
    EXPECT_EQ(field->dataType(), db::FieldType::Numeric);
    EXPECT_EQ(field->scale(), -2);
    EXPECT_EQ(field->displayWidth(), 20);
    EXPECT_TRUE(field->isNumeric());
}

// A server before Firebird 4 gets no session statement whatever the client;
// Firebird 3's library needs every new type as text; Firebird 4's reads them
// all, the zones only where the build has Firebird 4's helpers for them.
TEST(SessionBinding, StatementsByServerAndClient)
{
    using List = std::vector<std::string>;
    const List all{"SET BIND OF INT128 TO VARCHAR", "SET BIND OF DECFLOAT TO VARCHAR",
                   "SET BIND OF TIME ZONE TO VARCHAR"};
    const List zonesOnly =
        db::converter::kTimestampTz != nullptr ? List{} : List{"SET BIND OF TIME ZONE TO VARCHAR"};
    EXPECT_EQ(db::typeBindings(12, 3), List{});
    EXPECT_EQ(db::typeBindings(12, 4), List{});
    EXPECT_EQ(db::typeBindings(13, 3), all);
    EXPECT_EQ(db::typeBindings(13, 4), zonesOnly);
    EXPECT_EQ(db::typeBindings(13, 5), zonesOnly);
}

}  // namespace
