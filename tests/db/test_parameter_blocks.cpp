// The parameter blocks sent at attach and at transaction start, byte by byte.

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "Expect.h"
#include "db/client/ParameterBlocks.h"
#include "db/components/IBTransaction.h"

namespace {

// Checks the two parameter block builders against byte strings written out by hand. The case
// structs pair a list of option lines with the string that bytes() makes from integers and
// characters, and the parameterized tests compare that string with what the builder returns.
// Separate tests cover the refusals, where an exception with an exact message takes the place of a
// block, and the block of a newly made TIBTransaction. The builders are called directly, so no
// connection is needed.
std::string bytes(std::initializer_list<int> values)
{
    // A std::string counts its bytes, so the zero length of an empty password is part of the
    // expected text and does not end it.
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

struct DpbCase {
    const char* name;
    std::vector<std::string> params;
    std::string expected;
    // GoogleTest finds this function by its argument type and prints the case name instead of a
    // dump of the struct.
    friend void PrintTo(const DpbCase& c, std::ostream* os) { *os << c.name; }
};

class DatabaseParameterBlock : public testing::TestWithParam<DpbCase> {};

TEST_P(DatabaseParameterBlock, HoldsVersionUserAndPasswordOnly)
{
    EXPECT_EQ(db::databaseParameterBlock(GetParam().params), GetParam().expected);
}

// After the version byte each item is a tag, a length and the value, so "sysdba" becomes 28, 6 and
// its six letters. An empty password still gives an item (29, 0), while a missing one leaves the
// item out.
INSTANTIATE_TEST_SUITE_P(
    Cases, DatabaseParameterBlock,
    testing::Values(
        DpbCase{"UserThenPassword",
                {"user_name=sysdba", "password=pw"},
                bytes({1, 28, 6, 's', 'y', 's', 'd', 'b', 'a', 29, 2, 'p', 'w'})},
        // The password item follows the user item whatever the line order.
        DpbCase{"PasswordLineFirst",
                {"password=pw", "user_name=u"},
                bytes({1, 28, 1, 'u', 29, 2, 'p', 'w'})},
        DpbCase{"NamesWithoutRegardToCase",
                {"USER_NAME=u", "PassWord=p"},
                bytes({1, 28, 1, 'u', 29, 1, 'p'})},
        // Values are taken as written: blanks and '=' stay.
        DpbCase{"ValuesNotTrimmed",
                {"user_name= u ", "password=a=b"},
                bytes({1, 28, 3, ' ', 'u', ' ', 29, 3, 'a', '=', 'b'})},
        DpbCase{"EmptyPassword", {"user_name=u", "password="}, bytes({1, 28, 1, 'u', 29, 0})},
        // No character set, role or dialect item, whatever the lines say.
        DpbCase{"OtherLinesIgnored",
                {"lc_ctype=UTF8", "sql_role_name=R", "user_name=u"},
                bytes({1, 28, 1, 'u'})},
        DpbCase{"NothingGiven", {}, bytes({1})}),
    [](const auto& info) { return info.param.name; });

TEST(DatabaseParameterBlockLimits, ValueOf255BytesFitsAndLongerIsRefusedNotTruncated)
{
    const std::string fits(255, 'x');
    const std::string block = db::databaseParameterBlock({"user_name=" + fits});
    // Version, tag and length take three bytes before the value.
    ASSERT_EQ(block.size(), 3u + 255u);
    // Where char is signed, the length byte would read as -1 without the cast.
    EXPECT_EQ(static_cast<unsigned char>(block[2]), 255);

    // 256 is the first length that one byte cannot hold; cut to a byte it would be 0.
    const std::string secret = std::string(256, 's');
    EXPECT_EQ(dbtest::messageOf<db::EIBClientError>(
                  [&] { db::databaseParameterBlock({"user_name=" + std::string(256, 'u')}); }),
              "User name is longer than 255 bytes");
    const std::string message = dbtest::messageOf<db::EIBClientError>([&] {
        db::databaseParameterBlock({"user_name=u", "password=" + secret});
    });
    // Comparing the whole message also shows that the password itself is not repeated in it.
    EXPECT_EQ(message, "Password is longer than 255 bytes");
}

struct TpbCase {
    const char* name;
    std::vector<std::string> params;
    std::string expected;
    friend void PrintTo(const TpbCase& c, std::ostream* os) { *os << c.name; }
};

class TransactionParameterBlock : public testing::TestWithParam<TpbCase> {};

TEST_P(TransactionParameterBlock, OneBytePerOptionAfterVersion3)
{
    EXPECT_EQ(db::transactionParameterBlock(GetParam().params), GetParam().expected);
}

// The option bytes keep the order of the lines, and names match in either case: "Concurrency",
// "WAIT" gives 2, 6.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransactionParameterBlock,
    testing::Values(TpbCase{"WriteConsistency", {"write", "consistency"}, bytes({3, 9, 1})},
                    TpbCase{"ReadCommittedNoWait",
                            {"read", "read_committed", "rec_version", "nowait"},
                            bytes({3, 8, 15, 17, 7})},
                    TpbCase{"ConcurrencyWait", {"Concurrency", "WAIT"}, bytes({3, 2, 6})},
                    TpbCase{
                        "NoRecVersion", {"read_committed", "no_rec_version"}, bytes({3, 15, 18})}),
    [](const auto& info) { return info.param.name; });

TEST(TransactionParameterBlockNames, UnknownNameIsRefused)
{
    // "write" is a known name, so the refusal must come from the second entry.
    EXPECT_EQ(dbtest::messageOf<db::EIBClientError>([] {
                  db::transactionParameterBlock({"write", "fast"});
              }),
              "Unknown transaction parameter \"fast\"");
}

TEST(TransactionParameterBlockNames, ComponentDefaultIsWriteConsistency)
{
    // No parameters are set, so the bytes must equal those of the WriteConsistency case.
    db::TIBTransaction transaction;
    EXPECT_EQ(transaction.parameterBlock(), bytes({3, 9, 1}));
}

}  // namespace
