// connect, run statement and disconnect against the shared loopback server,
// with isql-fb as a second connection that sees only committed work.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "Components.h"
#include "Expect.h"
#include "ServerDatabase.h"
#include "TempDir.h"
#include "db/components/Procedures.h"

namespace {

using dbtest::messageOf;
using testsupport::Components;
using testsupport::ServerDatabase;

// Runs the connect, run and disconnect procedures on real components and checks what they leave
// behind. The fixture makes a database on the shared server and a set of components pointing at
// it; run() sends one line through them, and committedRows() asks isql, a separate connection, how
// many rows of t are committed. Comparing the two views shows at which call a piece of work is
// committed. The later tests cover runs that fail, runs after a disconnect and connects that fail.
const char* const kSetup = "create table t (id integer); commit;";

class Procedures : public testing::Test {
protected:
    Procedures()
        : database_(testsupport::sharedServer(), 1, "WIN1250", kSetup),
          c_(database_.name(), database_.password())
    {}

    void run(const std::string& line) { db::runStatement(c_.query, c_.transaction, {line}); }
    // What another connection sees.
    int committedRows() const
    {
        // The prefix marks the count within whatever else isql prints. With "rows=2" the number
        // starts five characters after the match, and stoi stops at the first character that is
        // not a digit.
        const std::string out = database_.isql("select 'rows=' || count(*) from t;");
        const auto at = out.find("rows=");
        // Output without the marker raises an error, so a failed isql call cannot pass for a count
        // of zero.
        if (at == std::string::npos)
            throw std::runtime_error("unexpected isql output: " + out);
        return std::stoi(out.substr(at + 5));
    }

    // The order of these two members matters: c_ is built from the name and password of database_,
    // and being declared later it is destroyed first, while the database object still exists.
    ServerDatabase database_;
    Components c_;
};

TEST_F(Procedures, ConnectOpensTheDatabaseThenStartsTheTransaction)
{
    db::connect(c_.database, c_.transaction);
    EXPECT_TRUE(c_.database.connected());
    EXPECT_TRUE(c_.transaction.inTransaction());
    EXPECT_FALSE(c_.query.active());
}

// The work of run N becomes visible to others at run N+1's commit, or at
// disconnect, and not before.
TEST_F(Procedures, WorkIsCommittedByTheNextRunOrByDisconnect)
{
    db::connect(c_.database, c_.transaction);
    run("insert into t values (1)");
    EXPECT_EQ(committedRows(), 0);
    run("insert into t values (2)");
    EXPECT_EQ(committedRows(), 1);
    run("select * from t");
    // The select commits the second insert before it opens, so both rows are visible now.
    EXPECT_EQ(committedRows(), 2);
    EXPECT_TRUE(c_.query.active());
    EXPECT_TRUE(c_.transaction.inTransaction());
    run("insert into t values (3)");
    // This run had only the select to commit; its own row stays unseen until the disconnect below
    // raises the count to 3.
    EXPECT_EQ(committedRows(), 2);
    db::disconnect(c_.database, c_.transaction, c_.query);
    EXPECT_EQ(committedRows(), 3);
    EXPECT_FALSE(c_.database.connected());
    EXPECT_FALSE(c_.transaction.inTransaction());
    EXPECT_FALSE(c_.query.active());
}

struct FailingRunCase {
    const char* name;
    std::vector<std::string> lines;
    // Chooses the expected exception: true for a refusal by the client, false for an error from
    // the server.
    bool clientError;
    friend void PrintTo(const FailingRunCase& c, std::ostream* os) { *os << c.name; }
};

// Procedures is already a testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class FailingRun : public Procedures, public testing::WithParamInterface<FailingRunCase> {};

// A run that fails at its open has committed the previous run's work with
// the commit before the open; the transaction the open started stays active
// and the query closed.
TEST_P(FailingRun, CommitsThePreviousWorkAndLeavesATransaction)
{
    db::connect(c_.database, c_.transaction);
    run("insert into t values (1)");
    if (GetParam().clientError)
        EXPECT_THROW(db::runStatement(c_.query, c_.transaction, GetParam().lines),
                     db::EIBClientError);
    else
        EXPECT_THROW(db::runStatement(c_.query, c_.transaction, GetParam().lines),
                     db::EIBInterBaseError);
    EXPECT_EQ(committedRows(), 1);
    EXPECT_TRUE(c_.transaction.inTransaction());
    EXPECT_FALSE(c_.query.active());
    EXPECT_TRUE(c_.query.fields().empty());
    // A good run straight after the failure shows that the components need no reset or reconnect.
    // The count is 1 without a call to last(), so the open itself fetched the row.
    run("select * from t");
    EXPECT_EQ(c_.query.fetchedRowCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailingRun,
    testing::Values(FailingRunCase{"EmptyEditor", {"", "   "}, true},
                    FailingRunCase{"ParseError", {"select 'x from t"}, true},
                    FailingRunCase{"RejectedByServer", {"selec * from t"}, false},
                    FailingRunCase{"UnknownTable", {"select * from nothing"}, false}),
    [](const auto& info) { return info.param.name; });

TEST_F(Procedures, AfterDisconnectARunFailsToStartItsTransactionAndNeverReconnects)
{
    db::connect(c_.database, c_.transaction);
    run("select * from t");
    db::disconnect(c_.database, c_.transaction, c_.query);
    EXPECT_EQ(messageOf<db::EIBClientError>([&] { run("insert into t values (9)"); }),
              "Cannot perform operation -- DB is not open");
    EXPECT_FALSE(c_.database.connected());
    // It stopped before taking the new text.
    EXPECT_EQ(c_.query.sql(), std::vector<std::string>{"select * from t"});
    // A second disconnect finds everything closed and must do nothing, without an error.
    EXPECT_NO_THROW(db::disconnect(c_.database, c_.transaction, c_.query));
}

TEST_F(Procedures, TheCatalogueQueryListsTheUserTablesInDialect1)
{
    // The table is created and committed by isql before the connect, so the transaction started
    // there can see it.
    database_.isql("create table second_one (x integer); commit;");
    db::connect(c_.database, c_.transaction);
    // The text spans three lines and holds a string in double quotes, which dialect 1 accepts as a
    // literal.
    db::runStatement(c_.query, c_.transaction,
                     {"select rdb$relation_name as Tables", "from rdb$relations",
                      "where rdb$relation_name not like \"RDB$%\""});
    // Fetches to the end; before that fetchedRowCount() covers only the rows read so far, and the
    // loop would miss names.
    c_.query.last();
    std::vector<std::string> names;
    for (int row = 0; row < c_.query.fetchedRowCount(); ++row)
        names.push_back(std::get<std::string>(c_.query.value(row, 0)));
    ASSERT_EQ(c_.query.fields()[0].fieldName(), "TABLES");
    // A name is a CHAR as long as the server's longest identifier.
    const std::size_t nameLength =
        testsupport::identifierLength(testsupport::sharedServer().firebirdMajor);
    // Compares with the name padded by blanks to the full CHAR length: for a length of 31, "T" is
    // followed by 30 blanks. The subtraction is unsigned, so a name must not be longer than
    // nameLength.
    auto has = [&](const std::string& name) {
        return std::find(names.begin(), names.end(),
                         name + std::string(nameLength - name.size(), ' '))
               != names.end();
    };
    EXPECT_TRUE(has("T"));
    EXPECT_TRUE(has("SECOND_ONE"));
    EXPECT_FALSE(has("RDB$DATABASE"));
}

struct ConnectFailureCase {
    const char* name;
    bool onServer;  // else a missing embedded file
    friend void PrintTo(const ConnectFailureCase& c, std::ostream* os) { *os << c.name; }
};

// Not derived from Procedures, whose constructor would create the very kind of database that has
// to be missing here.
class ConnectFailure : public testing::TestWithParam<ConnectFailureCase> {};

// A failed connect skips the transaction; every later run stops where it
// would start one, and disconnect has nothing to do.
TEST_P(ConnectFailure, LeavesNothingOpenAndLaterRunsCannotStartATransaction)
{
    testsupport::TempDir dir;
    const testsupport::ServerInfo server = testsupport::sharedServer();
    // Both names lead to a file that was not created, one through the server and one opened
    // directly in the temporary directory, where no password is passed.
    const std::string name =
        GetParam().onServer ? server.databaseName("missing.fdb") : dir.file("missing.fdb");
    Components c(name, GetParam().onServer ? server.password : "");
    EXPECT_THROW(db::connect(c.database, c.transaction), db::EIBInterBaseError);
    EXPECT_FALSE(c.database.connected());
    EXPECT_FALSE(c.transaction.inTransaction());
    // The message is the same as after a disconnect: the run is stopped by the closed database,
    // before the text could reach a server.
    EXPECT_EQ(messageOf<db::EIBClientError>(
                  [&] { db::runStatement(c.query, c.transaction, {"select 1 from t"}); }),
              "Cannot perform operation -- DB is not open");
    EXPECT_NO_THROW(db::disconnect(c.database, c.transaction, c.query));
}

INSTANTIATE_TEST_SUITE_P(Cases, ConnectFailure,
                         testing::Values(ConnectFailureCase{"ServerMissingFile", true},
                                         ConnectFailureCase{"EmbeddedMissingFile", false}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
