// The call table of the three components on an embedded database: open,
// connected and close of the database; start, "in transaction" and commit of
// the transaction; active, close, statement text and open of the query.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <ostream>
#include <string>

#include "Components.h"
#include "Expect.h"
#include "ScratchDatabase.h"
#include "db/client/ClientLibrary.h"

namespace {

using dbtest::messageOf;
using testsupport::Components;
using testsupport::ScratchDatabase;

// Drives a database, a transaction and a query as one set, mostly on a fresh scratch database per
// test. Opening the query connects and starts the transaction when needed; committing or closing
// the database works the other way and closes the query. Errors are told apart by type:
// EIBClientError for refusals by the layer itself, EIBInterBaseError for failures reported by the
// client library, with their codes. Where a test reads the file back with isql, the components
// must be destroyed first, so those tests keep them in an inner scope.
const char* const kTable = "create table t (id integer, name varchar(20)); commit;";

// Whether the embedded engine is mapped into this process: the client
// library loads it at the first attach it is asked for, even one that fails.
bool engineLoaded()
{
    // Linux lists each mapped file's path here, so a loaded engine shows up by its library name.
    // If the list cannot be opened the loop reads nothing and the answer is false.
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find("libEngine") != std::string::npos)
            return true;
    return false;
}

// In a process of its own (the test binary started again for this test
// alone), in which nothing has attached yet. The attach to a missing file
// afterwards shows that a call into the library does load the engine.
TEST(DatabaseOpen, RefusesAnEmptyNameWithoutCallingTheLibrary)
{
    // The threadsafe style starts the test binary afresh. A plain fork would inherit an engine
    // that an earlier test had loaded, and the check would then report a call that never happened.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child process, and its stderr is matched against the pattern below.
    // The engine must be looked for before the attach to the missing file, because that attach
    // loads it and it would then be found in either case.
    EXPECT_EXIT(
        {
            Components c("");
            const std::string message = messageOf<db::EIBClientError>([&] { c.database.open(); });
            const bool called = engineLoaded();
            Components missing("/nonexistent/folder/x.fdb");
            messageOf<db::EIBInterBaseError>([&] { missing.database.open(); });
            std::cerr << message << "; connected " << c.database.connected() << "; library called "
                      << called << "; a real attach loads the engine " << engineLoaded();
            std::exit(0);
        },
        testing::ExitedWithCode(0),
        "Database name is missing; connected 0; library called 0; a real attach loads the "
        "engine 1");
}

TEST(DatabaseOpen, DoesNothingWhenAlreadyConnected)
{
    ScratchDatabase d(1, "WIN1250");
    Components c(d.path());
    c.database.open();
    // Being connected after the second open would not prove that nothing happened; an unchanged
    // handle shows that the first attachment was kept.
    const isc_db_handle first = c.database.handle();
    c.database.open();
    EXPECT_EQ(c.database.handle(), first);
    EXPECT_TRUE(c.database.connected());
}

struct LoginPromptCase {
    const char* name;
    bool loginPrompt;
    bool connects;
    // Without this, googletest would print the parameter of a failing case as raw bytes.
    friend void PrintTo(const LoginPromptCase& c, std::ostream* os) { *os << c.name; }
};

class DatabaseOpenLoginPrompt : public testing::TestWithParam<LoginPromptCase> {};

// The layer has no login dialog: with LoginPrompt set, an open that attached
// anyway would use credentials nobody was asked for.
TEST_P(DatabaseOpenLoginPrompt, AttachesOnlyWhenNoPromptIsAsked)
{
    ScratchDatabase d(1, "WIN1250");
    Components c(d.path());
    c.database.LoginPrompt = GetParam().loginPrompt;
    if (GetParam().connects)
        EXPECT_NO_THROW(c.database.open());
    else
        EXPECT_EQ(messageOf<db::EIBClientError>([&] { c.database.open(); }),
                  "No login prompt is available: give the user name and password in Params");
    // Checked in both cases, since a refused open must also leave the database unconnected.
    EXPECT_EQ(c.database.connected(), GetParam().connects);
}

INSTANTIATE_TEST_SUITE_P(Cases, DatabaseOpenLoginPrompt,
                         testing::Values(LoginPromptCase{"NoPrompt", false, true},
                                         LoginPromptCase{"Prompt", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DatabaseOpen, MissingFileFailsWithTheLibrarysMessageAndCodes)
{
    // The folder exists and only the file is missing, so the failure is about the file itself.
    testsupport::TempDir dir;
    const std::string path = dir.file("nothing-here.fdb");
    Components c(path);
    const db::EIBInterBaseError e = dbtest::interBaseErrorOf([&] { c.database.open(); });
    // The library reports several messages for one failure; they are joined with "\r\n", in the
    // order reported.
    EXPECT_EQ(std::string(e.what()),
              "I/O error during \"open\" operation for file \"" + path
                  + "\"\r\nError while trying to open file\r\nNo such file or directory");
    EXPECT_EQ(e.sqlCode(), -902);
    EXPECT_EQ(e.ibErrorCode(), 335544344);
    EXPECT_FALSE(c.database.connected());
}

struct DatabaseKind {
    int dialect;
    const char* charset;
};

class DatabaseOpenReads : public testing::TestWithParam<DatabaseKind> {};

TEST_P(DatabaseOpenReads, DialectAndDefaultCharacterSetButKeepsDialect1)
{
    ScratchDatabase d(GetParam().dialect, GetParam().charset);
    Components c(d.path());
    c.database.open();
    EXPECT_EQ(c.database.dbSQLDialect(), GetParam().dialect);
    // The dialect read from the file is kept apart from the SQLDialect setting, which open leaves
    // at 1. For the case {3, "UTF8"}, dbSQLDialect() is 3 while SQLDialect is still 1.
    EXPECT_EQ(c.database.SQLDialect, 1);
    EXPECT_EQ(c.database.defaultCharacterSet(), GetParam().charset);
}

// Two rows have dialect 3 because a dialect 1 database alone could not show whether open
// overwrites SQLDialect.
INSTANTIATE_TEST_SUITE_P(Kinds, DatabaseOpenReads,
                         testing::Values(DatabaseKind{1, "WIN1250"}, DatabaseKind{3, "UTF8"},
                                         DatabaseKind{1, "NONE"}, DatabaseKind{3, "ISO8859_2"}));

TEST(DatabaseClose, DoesNothingWhenNotConnected)
{
    Components c("/nowhere/at/all.fdb");
    EXPECT_NO_THROW(c.database.close());
    EXPECT_FALSE(c.database.connected());
}

TEST(DatabaseClose, CommitsTheLiveTransactionClosesTheQueryAndDetaches)
{
    ScratchDatabase d(1, "WIN1250", kTable);
    {
        Components c(d.path());
        c.database.open();
        c.query.setSQL({"insert into t values (1, 'kept')"});
        c.query.open();
        // Without a live transaction the close would have nothing to commit, and the checks below
        // would prove nothing.
        ASSERT_TRUE(c.transaction.inTransaction());
        c.database.close();
        EXPECT_FALSE(c.database.connected());
        EXPECT_FALSE(c.transaction.inTransaction());
        EXPECT_FALSE(c.query.active());
    }
    // Checked after the process has let go of the file: the embedded engine
    // opens it exclusively.
    EXPECT_NE(d.isql("select name from t where id = 1;").find("kept"), std::string::npos);
}

TEST(DatabaseClose, FailingDetachThrowsAndLeavesItConnected)
{
    ScratchDatabase d(1, "WIN1250");
    Components c(d.path());
    c.database.open();
    // A transaction the components do not know of makes the detach fail.
    const db::ClientApi& api = db::ClientLibrary::api();
    // The library requires a zero handle when it starts a transaction, and fills it in.
    isc_tr_handle stray = 0;
    isc_db_handle attachment = c.database.handle();
    // The client library reads this block by its layout, so the order of the fields matters: the
    // address of the attachment handle, the length of the parameter block, then the block. Length
    // 0 with a null block asks for the default transaction parameters.
    struct {
        isc_db_handle* database;
        int length;
        const char* block;
    } teb{&attachment, 0, nullptr};
    ISC_STATUS_ARRAY status{};
    // The call returns 0 on success. An assertion is used because without the stray transaction
    // the detach would succeed and the test would have no failure to look at.
    ASSERT_EQ(api.start_multiple(status, &stray, 1, &teb), 0);

    const db::EIBInterBaseError e = dbtest::interBaseErrorOf([&] { c.database.close(); });
    EXPECT_EQ(e.ibErrorCode(), 335544357);  // open transactions
    // The handle has to survive the failed detach, or the second close below would have nothing to
    // detach.
    EXPECT_TRUE(c.database.connected());

    // Ending the stray transaction removes the only obstacle, so the same close now goes through.
    api.rollback_transaction(status, &stray);
    c.database.close();
    EXPECT_FALSE(c.database.connected());
}

// Destroying the components is not a way to commit: only close, commit and
// disconnect make work permanent.
TEST(ComponentDestruction, RollsBackWorkThatWasNeverCommitted)
{
    ScratchDatabase d(1, "WIN1250", kTable);
    {
        Components c(d.path());
        c.query.setSQL({"insert into t values (1, 'dropped')"});
        c.query.open();
        // Proves that there is uncommitted work to lose when the scope ends; otherwise the empty
        // result below could come from an insert that never ran.
        ASSERT_TRUE(c.transaction.inTransaction());
    }
    EXPECT_EQ(d.isql("select name from t;").find("dropped"), std::string::npos);
}

TEST(TransactionStart, RefusesWhenTheDatabaseIsNotOpenOrWhenActive)
{
    ScratchDatabase d(1, "WIN1250");
    Components c(d.path());
    EXPECT_EQ(messageOf<db::EIBClientError>([&] { c.transaction.startTransaction(); }),
              "Cannot perform operation -- DB is not open");
    EXPECT_FALSE(c.transaction.inTransaction());
    c.database.open();
    c.transaction.startTransaction();
    EXPECT_TRUE(c.transaction.inTransaction());
    EXPECT_EQ(messageOf<db::EIBClientError>([&] { c.transaction.startTransaction(); }),
              "Transaction is active");
    // The refused second start must not disturb the transaction that is already running.
    EXPECT_TRUE(c.transaction.inTransaction());
}

TEST(TransactionCommit, RefusesWhenNotActive)
{
    ScratchDatabase d(1, "WIN1250");
    Components c(d.path());
    // The database is opened so that the refusal can only come from the transaction's own state.
    c.database.open();
    EXPECT_EQ(messageOf<db::EIBClientError>([&] { c.transaction.commit(); }),
              "Transaction is not active");
}

TEST(TransactionCommit, ClosesTheQueryAndEndsTheTransactionForGood)
{
    ScratchDatabase d(1, "WIN1250", kTable);
    Components c(d.path());
    c.query.setSQL({"select * from rdb$database"});
    c.query.open();
    // These two assertions make the later checks meaningful: the query has to be active with
    // fields before the commit can be seen to clear them.
    ASSERT_TRUE(c.query.active());
    ASSERT_FALSE(c.query.fields().empty());
    c.transaction.commit();
    EXPECT_FALSE(c.transaction.inTransaction());
    EXPECT_FALSE(c.query.active());
    EXPECT_TRUE(c.query.fields().empty());
    EXPECT_EQ(c.query.fetchedRowCount(), 0);
}

TEST(QueryActive, TrueForASelectAndForAStatementWithoutRows)
{
    ScratchDatabase d(1, "WIN1250", kTable);
    Components c(d.path());
    c.query.setSQL({"insert into t values (1, 'x')"});
    c.query.open();
    EXPECT_TRUE(c.query.active());
    // A statement without rows is still active after open, so callers must look at the fields, not
    // at active(), to tell whether there is a result to show. With no row to stand on, recNo() is
    // -1.
    EXPECT_TRUE(c.query.fields().empty());
    EXPECT_EQ(c.query.fetchedRowCount(), 0);
    EXPECT_EQ(c.query.recNo(), -1);
    c.query.close();
    c.query.setSQL({"select id from t"});
    c.query.open();
    EXPECT_TRUE(c.query.active());
    EXPECT_EQ(c.query.fields().size(), 1u);
}

TEST(QueryClose, DoesNothingWhenClosedAndDropsRowsAndFieldsWhenOpen)
{
    ScratchDatabase d(1, "WIN1250");
    Components c(d.path());
    EXPECT_NO_THROW(c.query.close());
    // A new database already has rows in this system table, so rows are fetched without creating
    // anything.
    c.query.setSQL({"select * from rdb$relations"});
    c.query.open();
    ASSERT_GT(c.query.fetchedRowCount(), 0);
    c.query.close();
    EXPECT_FALSE(c.query.active());
    EXPECT_TRUE(c.query.fields().empty());
    EXPECT_EQ(c.query.fetchedRowCount(), 0);
    EXPECT_EQ(c.query.recNo(), -1);
    // The cursor was closed on the server: the transaction still commits.
    EXPECT_NO_THROW(c.transaction.commit());
}

TEST(QueryStatementText, AChangedTextClosesTheQueryAndTheSameTextDoesNot)
{
    ScratchDatabase d(1, "WIN1250");
    Components c(d.path());
    const std::vector<std::string> text{"select * from rdb$database"};
    c.query.setSQL(text);
    c.query.open();
    // The text is compared by content; setting equal text again keeps the open result.
    c.query.setSQL(text);
    EXPECT_TRUE(c.query.active());
    c.query.setSQL({"select * from rdb$relations"});
    EXPECT_FALSE(c.query.active());
    // Changing the text only stores it and closes the query; the new statement waits for the next
    // open.
    EXPECT_EQ(c.query.sql(), std::vector<std::string>{"select * from rdb$relations"});
}

TEST(QueryOpen, ConnectsAndStartsTheTransactionAndLeavesItActive)
{
    ScratchDatabase d(1, "WIN1250");
    Components c(d.path());
    c.query.setSQL({"select * from rdb$database"});
    // Nothing has been opened before this call, so it must connect first: a transaction refuses to
    // start while the database is closed.
    c.query.open();
    EXPECT_TRUE(c.database.connected());
    EXPECT_TRUE(c.transaction.inTransaction());
    EXPECT_TRUE(c.query.active());
}

}  // namespace
