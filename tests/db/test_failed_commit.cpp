// A commit that fails keeps its transaction once; when the same commit fails
// again, its work is given up so that the next run and the close can go on,
// and the user is told that nothing of it was committed. Checked against a
// live database that refuses at commit (a commit trigger) and against a
// server that dies mid-session and is then brought back to look at the data.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "Components.h"
#include "Expect.h"
#include "RefusingCommit.h"
#include "ScratchDatabase.h"
#include "ServerDatabase.h"
#include "db/Procedures.h"

namespace {

using testsupport::Components;

const std::string kNotice = "The pending work could not be committed and was rolled back: ";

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

// How the user goes on after the server died: each step, then whether it
// is expected to throw or to give the notice.
struct LostServerCase {
    const char* name;
    bool runFirst;   // the first step is a run (else a close)
    bool runSecond;  // the second step is a run (else a close)
};

class LostServer : public testing::TestWithParam<LostServerCase> {
protected:
    LostServer()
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

TEST_P(LostServer, SecondFailureReleasesTheConnectionAndOnlyCommittedWorkSurvives)
{
    EXPECT_THROW(step(GetParam().runFirst), db::EIBInterBaseError);
    EXPECT_TRUE(c_.transaction.inTransaction());

    std::string notice;
    if (GetParam().runSecond) {
        // The run's open connects again, which fails while the server is
        // down: the notice comes with the reason the statement did not run.
        notice = dbtest::messageOf<db::EIBClientError>([&] { step(true); });
        EXPECT_NE(notice.find("\r\nUnable to complete network request"), std::string::npos)
            << notice;
        EXPECT_EQ(step(false), std::nullopt);
    } else {
        notice = step(false).value_or("");
    }
    EXPECT_TRUE(startsWith(notice, kNotice)) << notice;
    EXPECT_NE(notice.find("data to the connection"), std::string::npos) << notice;
    EXPECT_FALSE(c_.database.connected());
    EXPECT_FALSE(c_.transaction.inTransaction());

    server_.resume();
    const std::string rows = database_.isql("select 'id=' || id from t order by id;");
    EXPECT_NE(rows.find("id=1"), std::string::npos) << rows;
    EXPECT_EQ(rows.find("id=2"), std::string::npos) << rows;
}

INSTANTIATE_TEST_SUITE_P(Steps, LostServer,
                         testing::Values(LostServerCase{"RunThenRun", true, true},
                                         LostServerCase{"RunThenClose", true, false},
                                         LostServerCase{"CloseThenClose", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
