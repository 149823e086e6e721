// Cancelling the statement that runs, from another thread, as the program
// does at a termination signal: the statement stops and its own changes are
// undone, the transaction stays and commits what is left, and no cancel
// stays pending to fail the next call (the close's commit). Embedded and on
// the loopback server.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <thread>

#include "Components.h"
#include "Expect.h"
#include "ScratchDatabase.h"
#include "ServerDatabase.h"
#include "db/client/DatabaseInfo.h"
#include "db/client/RunningStatement.h"
#include "db/client/Statement.h"
#include "db/components/Procedures.h"

namespace {

using namespace std::chrono_literals;
using testsupport::Components;

const char* const kTable = "create table t (id integer, run integer); commit;";

// Inserts rows of run 2 for about a minute. No variable in the insert: the
// layer takes ":name" for a parameter marker.
const char* const kLongInsert = "execute block as declare i integer = 0; declare j integer; begin "
                                "while (i < 6000000) do begin insert into t values (0, 2); "
                                "j = 0; while (j < 100) do j = j + 1; i = i + 1; end end";

// A database on either engine, with table t.
class Place {
public:
    virtual ~Place() = default;
    virtual std::string name() const = 0;
    virtual std::string password() const = 0;
    virtual std::string isql(const std::string& sql) const = 0;
};

class Embedded : public Place {
public:
    Embedded() : database_(1, "NONE", kTable) {}
    std::string name() const override { return database_.path(); }
    std::string password() const override { return {}; }
    std::string isql(const std::string& sql) const override { return database_.isql(sql); }

private:
    testsupport::ScratchDatabase database_;
};

class OnServer : public Place {
public:
    OnServer() : database_(testsupport::sharedServer(), 1, "NONE", kTable) {}
    std::string name() const override { return database_.name(); }
    std::string password() const override { return database_.password(); }
    std::string isql(const std::string& sql) const override { return database_.isql(sql); }

private:
    testsupport::ServerDatabase database_;
};

struct Engine {
    const char* name;
    bool onServer;
    friend void PrintTo(const Engine& e, std::ostream* os) { *os << e.name; }
};

class Cancel : public testing::TestWithParam<Engine> {
protected:
    Cancel()
        : place_(GetParam().onServer ? std::unique_ptr<Place>(new OnServer)
                                     : std::unique_ptr<Place>(new Embedded)),
          c_(place_->name(), place_->password())
    {
        db::connect(c_.database, c_.transaction);
    }
    ~Cancel() override { db::allowStatements(); }

    long rowsOfRun(int run) const
    {
        const std::string out = place_->isql(
            "select 'rows: ' || count(*) from t where run = " + std::to_string(run) + ";");
        const auto at = out.find("rows: ");
        return at == std::string::npos ? -1 : std::stol(out.substr(at + 6));
    }

    std::unique_ptr<Place> place_;
    Components c_;
};

TEST_P(Cancel, StopsALongStatementAndTheCloseCommitsTheRest)
{
    db::runStatement(c_.query, c_.transaction, {"insert into t values (1, 1)"});
    std::atomic<bool> returned{false};
    std::thread signalThread([&] {
        while (!db::statementRunning() && !returned)
            std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(1s);
        db::cancelStatements();
    });
    const auto started = std::chrono::steady_clock::now();
    const db::EIBInterBaseError error = dbtest::interBaseErrorOf(
        [&] { db::runStatement(c_.query, c_.transaction, {kLongInsert}); });
    const auto ran = std::chrono::steady_clock::now() - started;
    returned = true;
    signalThread.join();

    EXPECT_EQ(error.ibErrorCode(), isc_cancelled) << error.operation() << ": " << error.what();
    EXPECT_EQ(std::string(error.what()), "operation was cancelled");
    EXPECT_EQ(db::awaitCancelled(1s), db::CancelOutcome::Ended);
    EXPECT_LT(ran, 30s) << "the statement ran on";
    EXPECT_TRUE(c_.transaction.inTransaction());
    db::allowStatements();
    EXPECT_EQ(db::disconnect(c_.database, c_.transaction, c_.query), std::nullopt);
    EXPECT_EQ(rowsOfRun(1), 1);
    EXPECT_EQ(rowsOfRun(2), 0);
}

// A statement of a consistency transaction that waits for a table another
// connection holds (its update not committed) is one the engine does not
// cancel: it cancels waits for another transaction only. awaitCancelled says
// so, embedded and through a server that answers, so that the program can
// end without it (its transaction holds nothing else); and a statement that
// the cancel stops is told apart.
TEST_P(Cancel, TellsAWaitForATableThatTheCancelDoesNotStop)
{
    db::runStatement(c_.query, c_.transaction, {"insert into t values (1, 1)"});
    db::runStatement(c_.query, c_.transaction, {"select 1 from rdb$database"});
    Components other(place_->name(), place_->password());
    db::connect(other.database, other.transaction);
    db::runStatement(other.query, other.transaction, {"update t set run = 77 where id = 1"});
    std::atomic<bool> returned{false};
    std::optional<db::CancelOutcome> outcome;
    std::thread signalThread([&] {
        while (!db::statementRunning() && !returned)
            std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(3s);
        db::cancelStatements();
        outcome = db::awaitCancelled(1s);
        other.transaction.rollback();  // lets the statement go on
    });
    std::string failure;
    try {
        db::runStatement(c_.query, c_.transaction, {"update t set run = 5 where id = 1"});
    } catch (const db::EDatabaseError& e) {
        failure = e.what();
    }
    returned = true;
    signalThread.join();
    EXPECT_EQ(outcome, db::CancelOutcome::RunsOn);
    // What the program does then: no commit.
    c_.transaction.rollback();
    db::allowStatements();
    EXPECT_EQ(db::disconnect(c_.database, c_.transaction, c_.query), std::nullopt);
    EXPECT_EQ(db::disconnect(other.database, other.transaction, other.query), std::nullopt);
    EXPECT_EQ(rowsOfRun(1), 1) << failure;
    EXPECT_EQ(rowsOfRun(5), 0);
    EXPECT_EQ(rowsOfRun(77), 0);
}

// Until allowed again, a statement is refused before it reaches the
// library; the close itself runs none.
TEST_P(Cancel, RefusesStatementsUntilAllowed)
{
    EXPECT_FALSE(db::cancelStatements());
    EXPECT_EQ(dbtest::messageOf<db::EIBClientError>([&] {
                  db::runStatement(c_.query, c_.transaction, {"insert into t values (1, 1)"});
              }),
              "The statement was not run: the program is closing");
    db::allowStatements();
    db::runStatement(c_.query, c_.transaction, {"insert into t values (2, 1)"});
    EXPECT_EQ(db::disconnect(c_.database, c_.transaction, c_.query), std::nullopt);
    EXPECT_EQ(rowsOfRun(1), 1);
}

std::string countingLoop(long steps)
{
    return "execute block as declare i integer = 0; begin while (i < " + std::to_string(steps)
           + ") do i = i + 1; end";
}

// A cancel that comes after the engine's last look at the running statement
// stays pending on the attachment, and the next call, the close's commit,
// failed with "operation was cancelled": about one in twenty cancels sent at
// random into statements of a few milliseconds. Embedded, the statements run
// 5 to 20 ms and a call may be cancelled from 5 ms on, instead of
// kCancelSettle, so that many cancels meet the statements' ends. Through the
// server a cancel that early can leave the call without an answer (once in
// about eight runs of the whole suite here), so there the statements run 50
// to 80 ms and the program's own kCancelSettle holds.
TEST_P(Cancel, NoCancelIsLeftPendingForTheNextCall)
{
    using Clock = std::chrono::steady_clock;
    const bool onServer = GetParam().onServer;
    const std::chrono::microseconds settle = onServer ? db::kCancelSettle : 5ms;
    const std::chrono::microseconds shortest = onServer ? 50ms : 5ms;
    const std::chrono::microseconds spread = onServer ? 30ms : 15ms;
    const int statements = onServer ? 300 : 800;
    db::setCancelSettleForTesting(settle);
    constexpr long kCalibrationSteps = 300000;
    db::Statement calibration(c_.database.attachment(), 1);
    Firebird::ITransaction* const transaction = c_.transaction.object();
    calibration.prepare(transaction, countingLoop(kCalibrationSteps));
    calibration.execute(transaction, false);  // the first run warms the engine up
    const auto calibrationStart = Clock::now();
    calibration.execute(transaction, false);
    const double stepSeconds =
        std::chrono::duration<double>(Clock::now() - calibrationStart).count() / kCalibrationSteps;

    std::minstd_rand random(17);
    int cancelled = 0;
    int pendingAfterwards = 0;
    std::string other;
    // Under load fewer cancels meet a running call; more statements run then,
    // so that the check still counts.
    for (int i = 0; i < statements || (cancelled <= 50 && i < 4 * statements); ++i) {
        const auto length = shortest + std::chrono::microseconds(random() % spread.count());
        const auto delay = std::chrono::microseconds(random() % (shortest + spread).count());
        db::Statement statement(c_.database.attachment(), 1);
        statement.prepare(transaction,
                          countingLoop(static_cast<long>(
                              std::chrono::duration<double>(length).count() / stepSeconds)));
        std::atomic<bool> ended{false};
        std::thread signalThread([&] {
            while (!db::statementRunning() && !ended)
                std::this_thread::yield();
            std::this_thread::sleep_for(delay);
            db::cancelStatements();
            db::allowStatements();
            // A call that never comes back cannot fail the test by itself.
            for (int waited = 0; !ended; ++waited) {
                if (waited == 30000) {
                    std::fprintf(stderr, "A cancelled call has waited 30 s for its answer (%s)\n",
                                 testing::UnitTest::GetInstance()->current_test_info()->name());
                    std::_Exit(1);
                }
                std::this_thread::sleep_for(1ms);
            }
        });
        try {
            statement.execute(transaction, false);
        } catch (const db::EIBInterBaseError& e) {
            if (e.ibErrorCode() == isc_cancelled)
                ++cancelled;
            else
                other = e.what();
        }
        ended = true;
        signalThread.join();
        try {
            db::readDatabaseDialect(c_.database.handle());
        } catch (const db::EIBInterBaseError& e) {
            if (e.ibErrorCode() == isc_cancelled)
                ++pendingAfterwards;
            else
                other = e.what();
        }
    }

    db::setCancelSettleForTesting(db::kCancelSettle);

    EXPECT_EQ(pendingAfterwards, 0);
    EXPECT_GT(cancelled, 50) << "too few statements were cancelled for the check to count";
    EXPECT_EQ(other, "");
}

INSTANTIATE_TEST_SUITE_P(Engines, Cancel,
                         testing::Values(Engine{"Embedded", false}, Engine{"OnServer", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
