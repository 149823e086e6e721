// A column of a type the layer does not know is refused at describe time,
// named with its type's code, rather than shown as empty cells.

#include <gtest/gtest.h>

#include "db/Errors.h"
#include "db/FieldDescription.h"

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

}  // namespace
