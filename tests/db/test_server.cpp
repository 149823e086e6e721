// The layer against a real server on loopback: the server checks the
// password, and a server that goes away mid-session surfaces as the client
// library's own errors without leaving the layer in a state it cannot leave.

#include <gtest/gtest.h>

#include "Components.h"
#include "Expect.h"
#include "ServerDatabase.h"
#include "db/components/Procedures.h"

namespace {

using testsupport::Components;
using testsupport::ServerDatabase;

TEST(Server, RightPasswordConnectsOverTcp)
{
    ServerDatabase database(testsupport::sharedServer(), 1, "WIN1250");
    Components c(database.name(), database.password());
    db::connect(c.database, c.transaction);
    db::runStatement(c.query, c.transaction,
                     {"select rdb$get_context('SYSTEM', 'NETWORK_PROTOCOL') from rdb$database"});
    EXPECT_EQ(c.query.value(0, 0), db::FieldValue(std::string("TCPv4")));
    db::disconnect(c.database, c.transaction, c.query);
}

TEST(Server, WrongPasswordFailsWithTheServersMessageAndCode)
{
    ServerDatabase database(testsupport::sharedServer(), 1, "WIN1250");
    const std::string wrong = "not-" + database.password();
    Components c(database.name(), wrong);
    const db::EIBInterBaseError e =
        dbtest::interBaseErrorOf([&] { db::connect(c.database, c.transaction); });
    EXPECT_EQ(
        std::string(e.what()),
        "Your user name and password are not defined. Ask your database administrator to set up a "
        "Firebird login");
    EXPECT_EQ(e.sqlCode(), -902);
    EXPECT_EQ(e.ibErrorCode(), 335544472);
    EXPECT_EQ(std::string(e.what()).find(wrong), std::string::npos);
    EXPECT_FALSE(c.database.connected());
    EXPECT_FALSE(c.transaction.inTransaction());
}

// The client library's own word for a connection whose server has gone:
// the read or the write that found the socket closed. Firebird 4's library
// adds the call that failed.
void expectLostConnection(const db::EIBInterBaseError& e)
{
    EXPECT_EQ(e.sqlCode(), -902);
    const std::string what = e.what();
    if (e.ibErrorCode() == 335544726)
        EXPECT_TRUE(what == "Error reading data from the connection"
                    || what.starts_with("Error reading data from the connection.\r\n"))
            << what;
    else if (e.ibErrorCode() == 335544727)
        EXPECT_TRUE(what == "Error writing data to the connection"
                    || what == "Error writing data to the connection.\r\nsend_packet/send")
            << what;
    else
        ADD_FAILURE() << "not a lost connection: " << e.ibErrorCode() << " " << e.what();
}

class StoppedServer : public testing::Test {
protected:
    // Rows wide enough that the client library cannot have them all buffered
    // when the server goes.
    StoppedServer()
        : database_(server_.info(), 1, "WIN1250",
                    "create table t (id integer, filler varchar(2000)); commit;\n"
                    "set term ^ ;\n"
                    "execute block as declare i integer = 0; begin\n"
                    "  while (i < 2000) do begin\n"
                    "    insert into t values (:i, rpad('', 2000, 'x')); i = i + 1;\n"
                    "  end\n"
                    "end ^\n"
                    "set term ; ^\n"
                    "commit;\n"),
          c_(database_.name(), database_.password())
    {
        db::connect(c_.database, c_.transaction);
        db::runStatement(c_.query, c_.transaction, {"select * from t"});
        server_.stop();
    }

    testsupport::PrivateServer server_;
    ServerDatabase database_;
    Components c_;
};

TEST_F(StoppedServer, FetchingTheRestFailsWithTheLibrarysMessage)
{
    ASSERT_EQ(c_.query.fetchedRowCount(), 1);
    const db::EIBInterBaseError e = dbtest::interBaseErrorOf([&] { c_.query.last(); });
    expectLostConnection(e);
    // Rows the library had already buffered arrive first; the rest never does.
    EXPECT_LT(c_.query.fetchedRowCount(), 2000);
    EXPECT_FALSE(c_.query.allFetched());
}

// A run closes the query even without the server; its commit, before the
// open, then fails and leaves the transaction active.
TEST_F(StoppedServer, TheNextRunFailsAtItsCommitAndKeepsTheTransaction)
{
    const db::EIBInterBaseError e = dbtest::interBaseErrorOf(
        [&] { db::runStatement(c_.query, c_.transaction, {"select * from t"}); });
    expectLostConnection(e);
    EXPECT_FALSE(c_.query.active());
    EXPECT_TRUE(c_.transaction.inTransaction());
    EXPECT_TRUE(c_.database.connected());
}

// Disconnect stops at its failing commit: the connection stays open. The
// database's own close still ends everything (forced commit, then rollback,
// then the handle is dropped) so the program can always finish.
TEST_F(StoppedServer, DisconnectStopsAtTheCommitButCloseStillEndsTheConnection)
{
    EXPECT_THROW(db::disconnect(c_.database, c_.transaction, c_.query), db::EIBInterBaseError);
    EXPECT_FALSE(c_.query.active());
    EXPECT_TRUE(c_.transaction.inTransaction());
    EXPECT_TRUE(c_.database.connected());

    EXPECT_NO_THROW(c_.database.close());
    EXPECT_FALSE(c_.transaction.inTransaction());
    EXPECT_FALSE(c_.database.connected());
}

}  // namespace
