// A commit that fails keeps its transaction once; when the same commit fails
// again, its work is given up so that the next run and the close can go on,
// and the user is told what became of it: rolled back, or, with the
// connection lost, not known. Checked against a live database that refuses
// at commit (a commit trigger), one whose transaction cannot be rolled back
// either, and a server that dies mid-session and is then brought back.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "Components.h"
#include "Expect.h"
#include "RefusingCommit.h"
#include "ScratchDatabase.h"
#include "ServerDatabase.h"
#include "db/client/ClientLibrary.h"
#include "db/client/StatusVector.h"
#include "db/components/Procedures.h"

namespace {

using testsupport::Components;

const std::string kNotice = "The pending work could not be committed and was rolled back: ";
const std::string kInDoubt =
    "The connection to the database was lost, so whether the pending work was committed is not "
    "known; the server's log or a new query will tell: ";
const std::string kLetGo =
    "The pending work could not be committed, and rolling it back failed too: ";

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.rfind(prefix, 0) == 0;
}

class RefusedCommit : public testing::Test {
protected:
    RefusedCommit() : database_(3, "UTF8", testsupport::kRefusingCommitSetup), c_(database_.path())
    {
        db::connect(c_.database, c_.transaction);
        db::runStatement(c_.query, c_.transaction, {testsupport::kRefusedWork});
    }
    void expectNothingCommitted()
    {
        EXPECT_NE(database_.isql("select 'rows: ' || count(*) from t;").find("rows: 0"),
                  std::string::npos);
    }

    testsupport::ScratchDatabase database_;
    Components c_;
};

TEST_F(RefusedCommit, SecondRunRollsBackTellsSoAndRuns)
{
    const std::string first = dbtest::messageOf<db::EIBInterBaseError>(
        [&] { db::runStatement(c_.query, c_.transaction, {"select count(*) from t"}); });
    EXPECT_NE(first.find(testsupport::kRefusal), std::string::npos) << first;
    EXPECT_TRUE(c_.transaction.inTransaction());
    EXPECT_FALSE(c_.query.active());

    const std::optional<std::string> notice =
        db::runStatement(c_.query, c_.transaction, {"select count(*) from t"});
    ASSERT_TRUE(notice);
    EXPECT_TRUE(startsWith(*notice, kNotice)) << *notice;
    EXPECT_NE(notice->find(testsupport::kRefusal), std::string::npos) << *notice;
    ASSERT_TRUE(c_.query.active());
    EXPECT_EQ(c_.query.value(0, 0), db::FieldValue(std::int64_t{0}));

    EXPECT_EQ(db::disconnect(c_.database, c_.transaction, c_.query), std::nullopt);
    expectNothingCommitted();
}

TEST_F(RefusedCommit, SecondCloseRollsBackTellsSoAndCloses)
{
    EXPECT_THROW(db::disconnect(c_.database, c_.transaction, c_.query), db::EIBInterBaseError);
    EXPECT_TRUE(c_.database.connected());
    EXPECT_TRUE(c_.transaction.inTransaction());

    const std::optional<std::string> notice = db::disconnect(c_.database, c_.transaction, c_.query);
    ASSERT_TRUE(notice);
    EXPECT_TRUE(startsWith(*notice, kNotice)) << *notice;
    EXPECT_FALSE(c_.database.connected());
    EXPECT_FALSE(c_.transaction.inTransaction());
    expectNothingCommitted();
}

// Ends the live transaction beneath the components, which keep its handle:
// from then on the library refuses both its commit and its rollback ("invalid
// transaction handle"), with the connection alive.
void endBeneathTheComponents(const db::TIBTransaction& transaction)
{
    isc_tr_handle copy = transaction.handle();
    ISC_STATUS_ARRAY status{};
    db::ClientLibrary::api().rollback_transaction(status, &copy);
    db::check(status, "isc_rollback_transaction");
}

// Once the rollback of the given-up work failed too, every later close
// failed the same way and the window could never close. A run still fails
// and keeps the work for a later try; the close lets the connection go and
// says so.
TEST_F(RefusedCommit, RollbackRefusedTooStillCloses)
{
    endBeneathTheComponents(c_.transaction);
    const std::vector<std::string> count{"select count(*) from t"};
    EXPECT_THROW(db::runStatement(c_.query, c_.transaction, count), db::EIBInterBaseError);
    const std::string second = dbtest::messageOf<db::EIBInterBaseError>(
        [&] { db::runStatement(c_.query, c_.transaction, count); });
    EXPECT_NE(second.find("invalid transaction handle"), std::string::npos) << second;
    EXPECT_TRUE(c_.transaction.inTransaction());

    const std::optional<std::string> notice = db::disconnect(c_.database, c_.transaction, c_.query);
    ASSERT_TRUE(notice);
    EXPECT_TRUE(startsWith(*notice, kLetGo + "invalid transaction handle")) << *notice;
    EXPECT_NE(notice->find("closed without ending the work"), std::string::npos) << *notice;
    EXPECT_FALSE(c_.database.connected());
    EXPECT_FALSE(c_.transaction.inTransaction());
    expectNothingCommitted();
}

// How the user goes on after the server died: each step, then whether it
// is expected to throw or to give the notice.
struct LostServerCase {
    const char* name;
    bool runFirst;   // the first step is a run (else a close)
    bool runSecond;  // the second step is a run (else a close)
};

// A session whose server has just died, with work pending: row 1 was
// committed, row 2 not yet.
class LostServerSession : public testing::Test {
protected:
    LostServerSession()
        : database_(server_.info(), 3, "UTF8", "create table t (id integer); commit;"),
          c_(database_.name(), database_.password())
    {
        db::connect(c_.database, c_.transaction);
        db::runStatement(c_.query, c_.transaction, {"insert into t values (1)"});
        // Commits the first row; the second is the pending work.
        db::runStatement(c_.query, c_.transaction, {"insert into t values (2)"});
        server_.halt();
    }

    std::optional<std::string> step(bool run)
    {
        if (run)
            return db::runStatement(c_.query, c_.transaction, {"select * from t"});
        return db::disconnect(c_.database, c_.transaction, c_.query);
    }

    testsupport::PrivateServer server_;
    testsupport::ServerDatabase database_;
    Components c_;
};

class LostServer : public LostServerSession, public testing::WithParamInterface<LostServerCase> {};

TEST_P(LostServer, SecondFailureReleasesTheConnectionAndOnlyCommittedWorkSurvives)
{
    EXPECT_THROW(step(GetParam().runFirst), db::EIBInterBaseError);
    EXPECT_TRUE(c_.transaction.inTransaction());

    std::string notice;
    if (GetParam().runSecond) {
        // The run's open connects again, which fails while the server is
        // down: the notice comes with the reason the statement did not run.
        // Firebird 4's client names a killed server's port either way: as
        // unreachable, or now and then as a connection it rejected.
        notice = dbtest::messageOf<db::EIBClientError>([&] { step(true); });
        EXPECT_TRUE(notice.find("\r\nUnable to complete network request") != std::string::npos
                    || notice.find("\r\nconnection rejected by remote interface")
                           != std::string::npos)
            << notice;
        EXPECT_EQ(step(false), std::nullopt);
    } else {
        notice = step(false).value_or("");
    }
    // The commit's answer was lost: that it was rolled back would be a guess.
    EXPECT_TRUE(startsWith(notice, kInDoubt)) << notice;
    EXPECT_NE(notice.find("data to the connection"), std::string::npos) << notice;
    EXPECT_FALSE(c_.database.connected());
    EXPECT_FALSE(c_.transaction.inTransaction());

    server_.resume();
    const std::string rows = database_.isql("select 'id=' || id from t order by id;");
    EXPECT_NE(rows.find("id=1"), std::string::npos) << rows;
    EXPECT_EQ(rows.find("id=2"), std::string::npos) << rows;
}

// Guards against only the run that released the connection connecting
// again: while the server stayed down, every later run would fail with
// "Cannot perform operation -- DB is not open" until a restart.
TEST_F(LostServerSession, EveryRunConnectsAgainUntilTheServerIsBack)
{
    const std::vector<std::string> select{"select id from t order by id"};
    EXPECT_THROW(step(true), db::EIBInterBaseError);
    const std::string released = dbtest::messageOf<db::EIBClientError>([&] { step(true); });
    EXPECT_TRUE(startsWith(released, kInDoubt)) << released;
    for (int run = 1; run <= 2; ++run) {
        const std::string message = dbtest::messageOf<db::EIBInterBaseError>(
            [&] { db::runStatement(c_.query, c_.transaction, select); });
        EXPECT_NE(message.find("Unable to complete network request"), std::string::npos)
            << "run " << run << " with the server down: " << message;
        EXPECT_FALSE(c_.database.connected());
    }
    server_.resume();
    EXPECT_EQ(db::runStatement(c_.query, c_.transaction, select), std::nullopt);
    ASSERT_TRUE(c_.query.active());
    c_.query.last();
    ASSERT_EQ(c_.query.fetchedRowCount(), 1);
    EXPECT_EQ(c_.query.value(0, 0), db::FieldValue(std::int64_t{1}));
    EXPECT_EQ(db::disconnect(c_.database, c_.transaction, c_.query), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Steps, LostServer,
                         testing::Values(LostServerCase{"RunThenRun", true, true},
                                         LostServerCase{"RunThenClose", true, false},
                                         LostServerCase{"CloseThenClose", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
