// Rows are fetched one server fetch per row, only when asked for, cached in
// blocks, and walked both ways without fetching again.

#include <gtest/gtest.h>

#include "Components.h"
#include "Expect.h"
#include "RecordingListener.h"
#include "ScratchDatabase.h"
#include "db/base/Errors.h"

namespace {

using testsupport::Components;
using testsupport::ScratchDatabase;
using Events = std::vector<std::string>;

constexpr int kRows = 2500;

// Rows 1..2500 with a text whose length varies, so that packed rows differ
// in size across the 1000-row blocks.
const char* const kSetup =
    "create table big (id integer, label varchar(40));\n"
    "commit;\n"
    "set term ^ ;\n"
    "execute block as declare i integer = 1; begin\n"
    "  while (i <= 2500) do begin\n"
    "    insert into big values (:i, rpad('', mod(:i, 37), 'x') || :i); i = i + 1;\n"
    "  end\n"
    "end ^\n"
    "set term ; ^\n"
    "commit;\n";

std::string labelOf(int id)
{
    return std::string(static_cast<std::size_t>(id % 37), 'x') + std::to_string(id);
}

class Fetching : public testing::Test {
protected:
    static void SetUpTestSuite() { database_ = new ScratchDatabase(1, "WIN1250", kSetup); }
    static void TearDownTestSuite() { delete database_; }

    void SetUp() override
    {
        c_ = std::make_unique<Components>(database_->path());
        c_->query.addListener(&listener_);
    }
    void open(const std::string& sql)
    {
        c_->query.setSQL({sql});
        c_->query.open();
    }
    db::TIBQuery& query() { return c_->query; }
    // The events since the last call.
    Events events()
    {
        Events e;
        e.swap(listener_.events);
        return e;
    }
    void expectRow(int row)
    {
        EXPECT_EQ(query().value(row, 0), db::FieldValue(std::int64_t{row + 1})) << "row " << row;
        EXPECT_EQ(query().value(row, 1), db::FieldValue(labelOf(row + 1))) << "row " << row;
    }

    // The memory the first rows of the result take, fetched by a query of
    // its own.
    std::size_t bytesOfFirstRows(const std::string& sql, int rows)
    {
        Components other(database_->path());
        other.query.setSQL({sql});
        other.query.open();
        other.query.fetchUpTo(rows - 1);
        return other.query.cacheBytesHeld();
    }

    static ScratchDatabase* database_;
    std::unique_ptr<Components> c_;
    dbtest::RecordingListener listener_;
};
ScratchDatabase* Fetching::database_ = nullptr;

TEST_F(Fetching, OpenFetchesTheFirstRowOnly)
{
    open("select * from big order by id");
    EXPECT_EQ(query().serverFetchCount(), 1u);
    EXPECT_EQ(query().fetchedRowCount(), 1);
    EXPECT_EQ(query().recNo(), 0);
    EXPECT_FALSE(query().allFetched());
    EXPECT_TRUE(query().bof());
    EXPECT_FALSE(query().eof());
    EXPECT_EQ(events(), (Events{"opened", "rows 0..0", "current 0"}));
    expectRow(0);
}

TEST_F(Fetching, FetchMoreMakesOneServerFetchPerRowAndOneNotification)
{
    open("select * from big order by id");
    events();
    EXPECT_EQ(query().fetchMore(10), 10);
    EXPECT_EQ(query().serverFetchCount(), 11u);
    EXPECT_EQ(query().fetchedRowCount(), 11);
    EXPECT_EQ(events(), Events{"rows 1..10"});
    EXPECT_EQ(query().recNo(), 0);  // fetching does not move

    EXPECT_TRUE(query().fetchUpTo(20));
    EXPECT_EQ(query().serverFetchCount(), 21u);
    EXPECT_TRUE(query().fetchUpTo(5));
    EXPECT_EQ(query().serverFetchCount(), 21u);
    EXPECT_EQ(events(), Events{"rows 11..20"});
}

TEST_F(Fetching, MovingWithinFetchedRowsFetchesNothing)
{
    open("select * from big order by id");
    query().fetchMore(9);
    events();
    const auto before = query().serverFetchCount();
    query().moveTo(7);
    query().prior();
    query().first();
    query().next();
    EXPECT_EQ(query().serverFetchCount(), before);
    EXPECT_EQ(query().recNo(), 1);
    EXPECT_EQ(events(), (Events{"current 7", "current 6", "current 0", "current 1"}));
    query().first();
    query().prior();  // already on the first row
    EXPECT_TRUE(query().bof());
    EXPECT_EQ(events(), Events{"current 0"});
}

TEST_F(Fetching, NextOnTheLastFetchedRowFetchesOneMore)
{
    open("select * from big order by id");
    query().fetchMore(2);
    query().moveTo(2);
    events();
    query().next();
    EXPECT_EQ(query().recNo(), 3);
    EXPECT_EQ(query().serverFetchCount(), 4u);
    EXPECT_EQ(events(), (Events{"rows 3..3", "current 3"}));
}

// The rows arrive block by block of the cache, so that a view takes them in
// steps whose memory the next block's budget sees: a million rows taken in
// at once made the grid's header allocate past what was left.
TEST_F(Fetching, LastFetchesEverythingBlockByBlockAndMovingBackFetchesNothing)
{
    open("select * from big order by id");
    query().fetchMore(99);
    events();
    query().last();
    // Every row plus the one fetch that reports the end.
    EXPECT_EQ(query().serverFetchCount(), static_cast<std::uint64_t>(kRows + 1));
    EXPECT_EQ(query().fetchedRowCount(), kRows);
    EXPECT_TRUE(query().allFetched());
    EXPECT_EQ(query().recNo(), kRows - 1);
    EXPECT_TRUE(query().eof());
    EXPECT_EQ(events(),
              (Events{"rows 100..999", "rows 1000..1999", "rows 2000..2499", "current 2499"}));

    query().first();
    query().moveTo(1500);
    query().next();
    EXPECT_EQ(query().fetchMore(10), 0);
    EXPECT_EQ(query().serverFetchCount(), static_cast<std::uint64_t>(kRows + 1));
    for (int row : {0, 998, 999, 1000, 1001, 1999, 2000, 2499})
        expectRow(row);
}

TEST_F(Fetching, MoveToPastTheEndStopsOnTheLastRow)
{
    open("select * from big where id <= 30 order by id");
    query().moveTo(1000);
    EXPECT_EQ(query().recNo(), 29);
    EXPECT_TRUE(query().allFetched());
    EXPECT_TRUE(query().eof());
    EXPECT_EQ(query().serverFetchCount(), 31u);
    query().next();
    EXPECT_EQ(query().recNo(), 29);
    EXPECT_EQ(query().serverFetchCount(), 31u);
}

TEST_F(Fetching, AnEmptyResultHasNoCurrentRow)
{
    open("select * from big where id < 0");
    EXPECT_TRUE(query().active());
    EXPECT_TRUE(query().isEmpty());
    EXPECT_TRUE(query().allFetched());
    EXPECT_EQ(query().recNo(), -1);
    EXPECT_TRUE(query().bof());
    EXPECT_TRUE(query().eof());
    EXPECT_EQ(query().serverFetchCount(), 1u);
    query().last();
    query().next();
    EXPECT_EQ(query().recNo(), -1);
    EXPECT_EQ(events(), Events{"opened"});
}

TEST_F(Fetching, CloseDropsRowsAndIsAnnounced)
{
    open("select * from big order by id");
    query().fetchMore(4);
    events();
    query().close();
    EXPECT_EQ(events(), (Events{"closed", "current -1"}));
    EXPECT_EQ(query().fetchedRowCount(), 0);
    EXPECT_EQ(query().fetchMore(5), 0);
    EXPECT_EQ(query().serverFetchCount(), 5u);
}

TEST_F(Fetching, SmallBlocksKeepEveryRow)
{
    query().BufferChunks = 7;
    open("select * from big order by id");
    query().moveTo(59);
    for (int row = 0; row < 60; ++row)
        expectRow(row);
}

TEST_F(Fetching, AFetchErrorIsThrownAfterTheRowsThatArrivedAreAnnounced)
{
    open("select id, label, 1 / (id - 5) from big order by id");
    events();
    EXPECT_THROW(query().fetchMore(10), db::EIBInterBaseError);
    EXPECT_EQ(query().fetchedRowCount(), 4);
    EXPECT_EQ(events(), Events{"rows 1..3"});
    expectRow(3);
}

// Rows of about 530 bytes: a block of them fills several chunks, so what a
// block takes hardly depends on where the chunks end.
const char* const kWideRows = "select id, label, rpad(label, 500, '.') as pad from big order by id";

// Under a budget that holds two blocks of rows and a quarter of a third, the
// move to the last row stops at 2000 rows, on the last of them, and says so;
// the rows held stay as they are and can be walked both ways. Before the
// budget, a result bigger than memory was fetched until an allocation
// failed, which the window does not survive.
TEST_F(Fetching, TheBudgetStopsAtAWholeBlockAndTheRowsHeldStayWalkable)
{
    const std::string sql = kWideRows;
    const std::size_t twoBlocks = bytesOfFirstRows(sql, 2000);
    query().setRowBudget({twoBlocks + twoBlocks / 4, "a test's limit"});
    open(sql);
    events();

    const std::string message = dbtest::messageOf<db::EIBClientError>([&] { query().last(); });
    EXPECT_EQ(message.rfind("2000 rows are held and no more are fetched: the next 1000 would pass "
                            "the ",
                            0),
              0u)
        << message;
    EXPECT_NE(message.find(" MiB that the rows of a result may take, which is a test's limit. "
                           "The rows held can still be walked"),
              std::string::npos)
        << message;
    EXPECT_EQ(query().fetchedRowCount(), 2000);
    EXPECT_EQ(query().serverFetchCount(), 2000u);  // nothing fetched that is not held
    EXPECT_TRUE(query().fetchLimitReached());
    EXPECT_FALSE(query().allFetched());
    EXPECT_EQ(query().recNo(), 1999);
    EXPECT_TRUE(query().eof());
    EXPECT_EQ(events(), (Events{"rows 1..999", "rows 1000..1999", "current 1999"}));

    // The end of what is held behaves as the end: no error again, no fetch.
    query().last();
    query().next();
    query().moveTo(2400);
    EXPECT_EQ(query().fetchMore(10), 0);
    EXPECT_FALSE(query().fetchUpTo(2000));
    EXPECT_EQ(query().serverFetchCount(), 2000u);
    EXPECT_EQ(query().recNo(), 1999);
    query().first();
    query().moveTo(1500);
    EXPECT_EQ(events(), (Events{"current 0", "current 1500"}));
    for (int row : {0, 999, 1000, 1500, 1999})
        expectRow(row);

    // A new open starts again under the same budget.
    query().close();
    open(sql);
    EXPECT_FALSE(query().fetchLimitReached());
    EXPECT_THROW(query().last(), db::EIBClientError);
    EXPECT_EQ(query().fetchedRowCount(), 2000);
}

namespace {

// A listener that keeps bytes of its own for every row, as a view does.
struct KeepingListener : db::TIBQueryListener {
    std::size_t bytesPerRow() const override { return 3000; }
};

}  // namespace

// A budget of twice what the whole result takes holds it all, but not once
// a listener keeps 3000 bytes for every row: then the rows stop inside the
// first block, where they and the listener's bytes pass the budget.
TEST_F(Fetching, WhatListenersKeepPerRowCountsAgainstTheBudget)
{
    const std::string sql = kWideRows;
    const std::size_t budget = 2 * bytesOfFirstRows(sql, kRows);
    query().setRowBudget({budget, "a test's limit"});
    open(sql);
    query().last();
    EXPECT_TRUE(query().allFetched());

    KeepingListener keeping;
    query().addListener(&keeping);
    query().close();
    open(sql);
    const std::string message = dbtest::messageOf<db::EIBClientError>([&] { query().last(); });
    query().removeListener(&keeping);
    const int held = query().fetchedRowCount();
    EXPECT_LT(held, 1000);
    EXPECT_GT(query().cacheBytesHeld() + held * keeping.bytesPerRow(), budget);
    EXPECT_EQ(message.rfind(std::to_string(held)
                                + " rows are held and no more are fetched: they "
                                  "have reached the ",
                            0),
              0u)
        << message;
}

// The check at a block's start takes the rows' average so far; rows far
// larger than that, inside a block, stop the fetch where they pass the
// budget, a row later at most.
TEST_F(Fetching, RowsLargerThanTheAverageStopInsideABlock)
{
    const std::string sql =
        "select id, iif(id > 1500, rpad('', 20000, 'x'), '') as wide from big order by id";
    const std::size_t budget = 4u << 20;
    query().setRowBudget({budget, "a test's limit"});
    open(sql);
    const std::string message = dbtest::messageOf<db::EIBClientError>([&] { query().last(); });
    const int held = query().fetchedRowCount();
    EXPECT_GT(held, 1500);
    EXPECT_LT(held, 2000);
    EXPECT_EQ(message,
              std::to_string(held)
                  + " rows are held and no more are fetched: they have reached the 4 MiB "
                    "that the rows of a result may take, which is a test's limit. The rows "
                    "held can still be walked; a narrower statement (a where clause, fewer "
                    "columns, first N rows) shows the rest");
    EXPECT_GT(query().cacheBytesHeld(), budget);
    EXPECT_LT(query().cacheBytesHeld(), budget + (64u << 10) + 20000 + 100);
    EXPECT_EQ(query().recNo(), held - 1);
}

// A budget too small for any row still lets the open have its first row;
// the next fetch stops.
TEST_F(Fetching, NoBudgetAtAllStillOpensWithTheFirstRow)
{
    query().setRowBudget({0, "a test's limit"});
    open("select * from big order by id");
    EXPECT_EQ(query().fetchedRowCount(), 1);
    EXPECT_EQ(query().recNo(), 0);
    const std::string message =
        dbtest::messageOf<db::EIBClientError>([&] { query().fetchMore(5); });
    EXPECT_EQ(
        message.rfind("1 row is held and no more are fetched: they have reached the 0 MiB", 0), 0u)
        << message;
    EXPECT_TRUE(query().eof());
    expectRow(0);
}

}  // namespace
