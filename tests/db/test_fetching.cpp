// Rows are fetched one server fetch per row, only when asked for, cached in
// blocks, and walked both ways without fetching again.

#include <gtest/gtest.h>

#include "Components.h"
#include "RecordingListener.h"
#include "ScratchDatabase.h"
#include "db/Errors.h"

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

TEST_F(Fetching, LastFetchesEverythingInOneBatchAndMovingBackFetchesNothing)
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
    EXPECT_EQ(events(), (Events{"rows 100..2499", "current 2499"}));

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

}  // namespace
