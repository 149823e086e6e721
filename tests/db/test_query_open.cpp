// Opening the query, step by step: what happens before the text is looked at,
// the client's own refusals with their exact texts, the server's errors, and
// the statement kinds that run without a cursor.

#include <gtest/gtest.h>

#include <ostream>

#include "Components.h"
#include "Expect.h"
#include "RecordingListener.h"
#include "ScratchDatabase.h"

namespace {

using dbtest::messageOf;
using testsupport::Components;
using testsupport::ScratchDatabase;

// Opens a query against scratch databases and checks the state, the messages and the listener
// events that each kind of outcome leaves. The tests only set the text and call open(), which
// connects and starts the transaction by itself; a refusal by the client, an error of the server
// or a failing first fetch then leaves the state that expectFailedOpenState() describes. Other
// tests follow opens that succeed: array columns, parameters, statements without a cursor, and a
// typed COMMIT or ROLLBACK. Most of them use the script below, which gives table t three rows and
// adds a procedure that writes to t. It changes the terminator around the procedure so that the
// semicolons in its body do not end the statement.
const char* const kSetup = "create table t (id integer, name varchar(20));\n"
                           "commit;\n"
                           "insert into t values (1, 'one');\n"
                           "insert into t values (2, 'two');\n"
                           "insert into t values (3, 'three');\n"
                           "set term ^ ;\n"
                           "create procedure twice (a integer) returns (b integer) as begin\n"
                           "  b = 2 * a; insert into t values (:a, 'proc');\n"
                           "end ^\n"
                           "set term ; ^\n"
                           "commit;\n";

// The state every failing open must leave: query closed without fields, the
// transaction the open started still running.
void expectFailedOpenState(const Components& c)
{
    EXPECT_FALSE(c.query.active());
    EXPECT_TRUE(c.query.fields().empty());
    EXPECT_EQ(c.query.fetchedRowCount(), 0);
    // No test using this helper connects by itself, so a live connection and transaction here come
    // from the failed open.
    EXPECT_TRUE(c.database.connected());
    EXPECT_TRUE(c.transaction.inTransaction());
}

struct RefusalCase {
    const char* name;
    std::vector<std::string> lines;
    const char* message;
    friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

class OpenRefusal : public testing::TestWithParam<RefusalCase> {
protected:
    // One database serves all cases of this suite, since a refused text changes nothing in it;
    // each case still gets its own components.
    static void SetUpTestSuite() { database_ = new ScratchDatabase(1, "WIN1250", kSetup); }
    static void TearDownTestSuite() { delete database_; }
    static ScratchDatabase* database_;
};
// A static member that is not inline needs this definition outside the class. The pointer stays
// null until SetUpTestSuite() runs, before the first case.
ScratchDatabase* OpenRefusal::database_ = nullptr;

// Connection and transaction come first, so even a refused text leaves both.
TEST_P(OpenRefusal, HasItsExactTextAndLeavesTheStartedTransaction)
{
    Components c(database_->path());
    c.query.setSQL(GetParam().lines);
    EXPECT_EQ(messageOf<db::EIBClientError>([&] { c.query.open(); }), GetParam().message);
    expectFailedOpenState(c);
}

// The cases are refused at different stages. Blank text and parse errors need only the text
// itself, while the duplicate names depend on the columns of the select. In "a.name, b.name" the
// table prefix is not part of the column name, so both are NAME and clash.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenRefusal,
    testing::Values(RefusalCase{"NoLines", {}, "Empty SQL Statement"},
                    RefusalCase{"BlankLines", {"  ", "\t", ""}, "Empty SQL Statement"},
                    RefusalCase{"MarkerWithoutName",
                                {"select * from t where id = : "},
                                "SQL Parse Error:\r\n\r\nParameter name expected"},
                    RefusalCase{"OpenString",
                                {"select 'abc from t"},
                                "SQL Parse Error:\r\n\r\nEOF in string detected"},
                    RefusalCase{"OpenComment",
                                {"select 1 from t /* never closed"},
                                "SQL Parse Error:\r\n\r\nEOF in comment detected"},
                    RefusalCase{"StartTransactionKind", {"set transaction"}, "Not permitted"},
                    RefusalCase{"DuplicateColumnName",
                                {"select id, name, id from t"},
                                "A component named ID already exists"},
                    RefusalCase{"DuplicateAliasAcrossTables",
                                {"select a.name, b.name from t a, t b"},
                                "A component named NAME already exists"}),
    [](const auto& info) { return info.param.name; });

// The text goes to the server in the database's character set; a character
// that set lacks is refused by name rather than sent as a "?".
TEST(OpenEncoding, RefusesACharacterTheDefaultSetCannotHold)
{
    ScratchDatabase d(1, "WIN1250", kSetup);
    Components c(d.path());
    // The three escaped bytes are one character in UTF-8, a Chinese one that WIN1250 has no code
    // for.
    c.query.setSQL({"select * from t where name = '\xe4\xb8\x80'"});
    const std::string message = messageOf<db::EIBClientError>([&] { c.query.open(); });
    // The message must show the character as it was typed and also name the set, so the user can
    // tell what to change.
    EXPECT_NE(message.find("\xe4\xb8\x80"), std::string::npos) << message;
    EXPECT_NE(message.find("WIN1250"), std::string::npos) << message;
    expectFailedOpenState(c);
}

struct ServerErrorCase {
    const char* name;
    const char* sql;
    std::string message;
    long sqlCode;
    long ibErrorCode;
    friend void PrintTo(const ServerErrorCase& c, std::ostream* os) { *os << c.name; }
};

class OpenServerError : public testing::TestWithParam<ServerErrorCase> {};

TEST_P(OpenServerError, CarriesTheLibrarysLinesAndCodesAndLeavesTheTransaction)
{
    ScratchDatabase d(1, "WIN1250", kSetup);
    Components c(d.path());
    c.query.setSQL({GetParam().sql});
    // Keeps the caught exception, so that text and both codes are checked on the same throw and
    // the query is opened just once.
    const db::EIBInterBaseError e = dbtest::interBaseErrorOf([&] { c.query.open(); });
    EXPECT_EQ(std::string(e.what()), GetParam().message);
    EXPECT_EQ(e.sqlCode(), GetParam().sqlCode);
    EXPECT_EQ(e.ibErrorCode(), GetParam().ibErrorCode);
    expectFailedOpenState(c);
}

// The parts of the server's message are joined by CR LF without one at the end. The first two
// cases share an ibErrorCode and are told apart by sqlCode and text. The position in the message
// counts from 1: "select * from " takes 14 characters, so the table name starts at column 15.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenServerError,
    testing::Values(
        ServerErrorCase{"Syntax", "selec 1 from t",
                        "Dynamic SQL Error\r\nSQL error code = -104\r\nToken unknown - line 1, "
                        "column 1\r\nselec",
                        -104, 335544569},
        ServerErrorCase{
            "UnknownTable", "select * from nosuchtable",
            "Dynamic SQL Error\r\nSQL error code = -204\r\nTable unknown\r\nNOSUCHTABLE\r\n"
            "At line 1, column 15",
            -204, 335544569},
        // Runtime errors arrive with the first fetch, which the open makes.
        ServerErrorCase{
            "FirstFetch", "select 1 / (id - 1) from t",
            "arithmetic exception, numeric overflow, or string truncation\r\n"
            "Floating-point divide by zero.  The code attempted to divide a floating-point "
            "value by zero",
            -802, 335544321}),
    [](const auto& info) { return info.param.name; });

TEST(OpenFailure, AFailingFirstFetchIsHeardAsOpenedThenClosed)
{
    ScratchDatabase d(1, "WIN1250", kSetup);
    Components c(d.path());
    dbtest::RecordingListener listener;
    c.query.addListener(&listener);
    // The row with id 1 makes the divisor 0. The statement itself prepares and executes, so the
    // error appears only when rows are fetched.
    c.query.setSQL({"select 1 / (id - 1) from t"});
    EXPECT_THROW(c.query.open(), db::EIBInterBaseError);
    // Listeners hear "opened" before the first fetch, so a failure there must be followed by
    // "closed", or they would go on treating the query as open. The parentheses keep the comma in
    // the braces from splitting the macro's arguments.
    EXPECT_EQ(listener.events, (std::vector<std::string>{"opened", "closed"}));
}

// Dialect 1 names are upper case; a dialect-3 table can hold two columns
// whose names differ only in case, and the comparison must catch them.
TEST(OpenDuplicateNames, AreComparedWithoutRegardToCase)
{
    // The quoted names keep their case in dialect 3, so the server accepts both columns; the
    // refusal comes from the client and names the second one.
    ScratchDatabase d(3, "NONE", "create table q (\"Name\" integer, \"NAME\" integer); commit;");
    Components c(d.path());
    c.query.setSQL({"select * from q"});
    EXPECT_EQ(messageOf<db::EIBClientError>([&] { c.query.open(); }),
              "A component named NAME already exists");
}

TEST(OpenArrayColumn, GetsNoFieldAndTheOthersKeepTheirValues)
{
    // The array stands between the two plain columns, so a mistake in skipping it would shift the
    // value of the column after it.
    ScratchDatabase d(1, "NONE",
                      "create table a (id integer, arr integer[3], name varchar(5)); commit;"
                      "insert into a (id, name) values (7, 'x'); commit;");
    Components c(d.path());
    c.query.setSQL({"select * from a"});
    c.query.open();
    ASSERT_EQ(c.query.fields().size(), 2u);
    EXPECT_EQ(c.query.fields()[0].fieldName(), "ID");
    EXPECT_EQ(c.query.fields()[1].fieldName(), "NAME");
    EXPECT_EQ(c.query.value(0, 0), db::FieldValue(std::int64_t{7}));
    // Field numbers leave the array out: name is the third column of the table but field 1 here.
    EXPECT_EQ(c.query.value(0, 1), db::FieldValue(std::string("x")));
}

// A select of nothing but arrays has no field at all, yet its rows are
// fetched, each packed to nothing. Packing them handed memset and memcpy a
// null pointer, which the sanitized build stops at.
TEST(OpenArrayColumn, OnlyArraysGiveRowsWithoutFields)
{
    ScratchDatabase d(1, "NONE",
                      "create table a (arr integer[3], arr2 integer[2]); commit;"
                      "insert into a default values; insert into a default values; commit;");
    Components c(d.path());
    c.query.setSQL({"select arr, arr2 from a"});
    c.query.open();
    EXPECT_TRUE(c.query.active());
    EXPECT_TRUE(c.query.fields().empty());
    c.query.last();
    EXPECT_EQ(c.query.fetchedRowCount(), 2);
    // Record numbers start at 0, so the last of two rows is number 1.
    EXPECT_EQ(c.query.recNo(), 1);
}

TEST(OpenParameters, AreBoundAsNullOutsideQuotesOnly)
{
    ScratchDatabase d(1, "WIN1250", kSetup);
    {
        Components c(d.path());
        // Both markers, ":n" and "?m", introduce a parameter. Each comparison with NULL is
        // unknown, and so is the "or" of the two, so none of the three rows is counted.
        c.query.setSQL({"select count(*) from t where name = :n or id = ?m"});
        c.query.open();
        EXPECT_EQ(c.query.value(0, 0), db::FieldValue(std::int64_t{0}));  // NULL matches nothing
        c.transaction.commit();
        c.query.setSQL({"insert into t (id, name) values (10, :name)"});
        c.query.open();
        // Commits the row so that isql can read it below; the next open starts a new transaction.
        c.transaction.commit();
        // Inside quotes the colon is plain text, so this row must hold the five characters :name
        // and not NULL.
        c.query.setSQL({"insert into t (id, name) values (11, ':name')"});
        c.query.open();
        c.transaction.commit();
        c.database.close();
    }
    // coalesce makes the NULL of row 10 visible as a text that can be searched for; row 11 shows
    // its literal.
    const std::string out =
        d.isql("select id, coalesce(name, '<is null>') from t where id >= 10 order by id;");
    EXPECT_NE(out.find("<is null>"), std::string::npos) << out;
    EXPECT_NE(out.find(":name"), std::string::npos) << out;
}

struct NoCursorCase {
    const char* name;
    const char* sql;
    // Read through a second connection, so the witness is found only if the statement ran and its
    // work was committed.
    const char* witnessSql;  // run by isql afterwards
    const char* witness;     // what it must print
    friend void PrintTo(const NoCursorCase& c, std::ostream* os) { *os << c.name; }
};

class OpenWithoutCursor : public testing::TestWithParam<NoCursorCase> {};

// EXECUTE PROCEDURE and INSERT ... RETURNING hand back one row without a
// cursor; a plain execute would fail on them.
TEST_P(OpenWithoutCursor, RunsOnceAndIsActiveWithoutFieldsOrRows)
{
    ScratchDatabase d(1, "WIN1250", kSetup);
    {
        Components c(d.path());
        dbtest::RecordingListener listener;
        c.query.addListener(&listener);
        c.query.setSQL({GetParam().sql});
        c.query.open();
        EXPECT_TRUE(c.query.active());
        // Stays empty for EXECUTE PROCEDURE and RETURNING too: the row they hand back is not
        // offered as a result.
        EXPECT_TRUE(c.query.fields().empty());
        EXPECT_EQ(c.query.fetchedRowCount(), 0);
        // Without a cursor there is nothing to fetch from, so open() must skip the first fetch it
        // makes for a select.
        EXPECT_EQ(c.query.serverFetchCount(), 0u);
        EXPECT_EQ(listener.events, std::vector<std::string>{"opened"});
        // No commit is called in this test, so the witness also shows that closing the database
        // commits the open transaction.
        c.database.close();
    }
    const std::string out = d.isql(GetParam().witnessSql);
    EXPECT_NE(out.find(GetParam().witness), std::string::npos) << out;
}

// Each witness is a value that the setup script does not store. For the procedure, "twice 21"
// inserts a row with id 21 and name 'proc', and the query looks up that id; the returned 42 is not
// checked.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenWithoutCursor,
    testing::Values(
        NoCursorCase{"Insert", "insert into t values (4, 'inserted')", "select name from t;",
                     "inserted"},
        NoCursorCase{"Update", "update t set name = 'updated' where id = 1", "select name from t;",
                     "updated"},
        NoCursorCase{"ExecuteProcedure", "execute procedure twice 21",
                     "select id from t where name = 'proc';", "21"},
        NoCursorCase{"InsertReturning", "insert into t values (5, 'returned') returning id",
                     "select name from t;", "returned"},
        NoCursorCase{
            "Ddl", "create table made_here (x integer)",
            "select rdb$relation_name from rdb$relations where rdb$relation_name = 'MADE_HERE';",
            "MADE_HERE"}),
    [](const auto& info) { return info.param.name; });

// A COMMIT or ROLLBACK typed as a statement ends the transaction through its
// handle; "in transaction" follows the handle.
TEST(OpenTypedTransactionEnd, ClearsInTransaction)
{
    for (const char* statement : {"commit", "rollback", "commit work"}) {
        // Each statement gets a fresh database and components, so the end of one transaction
        // cannot affect the next pass.
        ScratchDatabase d(1, "WIN1250");
        Components c(d.path());
        c.query.setSQL({statement});
        c.query.open();
        // The query counts as active although the statement ended the transaction that open() had
        // started for it.
        EXPECT_TRUE(c.query.active()) << statement;
        EXPECT_FALSE(c.transaction.inTransaction()) << statement;
        // The component must notice that its transaction is gone and refuse here, as there is
        // nothing left to commit.
        EXPECT_EQ(messageOf<db::EIBClientError>([&] { c.transaction.commit(); }),
                  "Transaction is not active");
        // Starting again must work without closing the query or reconnecting first.
        c.transaction.startTransaction();
        EXPECT_TRUE(c.transaction.inTransaction());
    }
}

}  // namespace
