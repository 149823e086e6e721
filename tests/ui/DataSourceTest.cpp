// The item model over a query: on-demand rows, resets, current row and a
// failing fetch, against a real embedded database.

#include <exception>
#include <memory>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include "BoxCatcher.h"
#include "QueryFixture.h"
#include "WindowKit.h"
#include "ui/DataSource.h"

using namespace ui;

// Drives a TDataSource over a live query and checks that the two stay in step whichever of them
// moves. Each test attaches the query with setDataSet before it runs a select, so the model
// follows opens, fetches, moves and closes from the start. An open brings in one row; later rows
// come from fetchMore, a batch at a time, or from a move that needs them. The last two tests break
// the fetching on purpose, with a bad row and with a memory budget, and expect one report, no
// further fetch, and a fresh start at the next open.
class DataSourceTest : public QObject {
    Q_OBJECT
private slots:
    void passesTheModelTester();
    void closedOrWithoutFieldsShowsOneEmptyColumn();
    void reportsOnlyFetchedRowsAndFetchesOneBatch();
    void showsFieldsAsTextAndNumbersRightAligned();
    void followsTheCurrentRowBothWays();
    void failingFetchStopsAndIsShownOnce();
    void memoryBudgetStopIsShownOnceAndEndsFetching();
};

namespace {

// The messages of the failures source reports, as they come.
std::shared_ptr<QStringList> failuresOf(TDataSource& source)
{
    // Shared with the lambda below, which goes on appending after this function has returned.
    auto messages = std::make_shared<QStringList>();
    QObject::connect(&source, &TDataSource::fetchFailed, &source,
                     [messages](const std::exception_ptr& error) {
                         // An exception_ptr can't be read directly; rethrowing it is the way to
                         // reach what().
                         try {
                             std::rethrow_exception(error);
                         } catch (const std::exception& e) {
                             messages->append(QString::fromUtf8(e.what()));
                         }
                     });
    return messages;
}

// rowsInserted carries the parent, then the first and last new row, both inclusive: a single row
// at the top is {0, 0}.
QList<std::pair<int, int>> insertedRanges(const QSignalSpy& spy)
{
    QList<std::pair<int, int>> ranges;
    for (const QList<QVariant>& args : spy)
        ranges << std::make_pair(args.at(1).toInt(), args.at(2).toInt());
    return ranges;
}

}  // namespace

void DataSourceTest::passesTheModelTester()
{
    QueryFixture f;
    TDataSource source;
    // Attached before the query, so the tester sees every reset and insertion from the first open
    // on; in QtTest mode a broken model rule fails this test.
    QAbstractItemModelTester tester(&source,
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    source.setDataSet(&f.query);
    source.setFetchBatch(30);
    f.run(numbered(100)
          + "select n, 'row ' || cast(n as varchar(10)) as s, iif(mod(n, 3) = 0, null, n * 2) as q "
            "from r");
    // With one row held after the open and batches of 30, the count goes 1, 31, 61, 91, 100.
    while (source.canFetchMore({}))
        source.fetchMore({});
    QCOMPARE(source.rowCount(), 100);
    f.query.moveTo(42);
    f.query.close();
    QCOMPARE(source.rowCount(), 0);
    // A result of another shape, opened while the tester still watches, checks the reset from
    // three columns to one.
    f.run("select rdb$relation_name as tables from rdb$relations");
    f.query.last();
}

void DataSourceTest::closedOrWithoutFieldsShowsOneEmptyColumn()
{
    QueryFixture f("create table t (a integer);");
    TDataSource source;
    source.setDataSet(&f.query);
    QCOMPARE(shapeOf(source), emptyShape());
    // The table is still empty here: the columns come from the statement, not from its rows.
    f.run("select a, a as b from t");
    QCOMPARE(source.columnCount(), 2);
    QVERIFY(source.hasFields());
    // The insert leaves the query active but without fields, so the model must go by the fields
    // and not by active() alone.
    f.run("insert into t values (1)");
    QCOMPARE(shapeOf(source), emptyShape());
    QVERIFY(f.query.active());
    f.run("select a from t");
    QCOMPARE(source.rowCount(), 1);
    f.query.close();
    QCOMPARE(shapeOf(source), emptyShape());
}

// The model must follow the query's own notifications: no count up front,
// one batch per fetchMore, and exactly the rows that arrived.
void DataSourceTest::reportsOnlyFetchedRowsAndFetchesOneBatch()
{
    QueryFixture f;
    TDataSource source;
    source.setDataSet(&f.query);
    source.setFetchBatch(7);
    QSignalSpy resets(&source, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&source, &QAbstractItemModel::rowsInserted);

    // Opening a closed query is one reset, and its first row then arrives as an ordinary
    // insertion.
    f.run(numbered(20) + "select n from r");
    QCOMPARE(resets.count(), 1);
    QCOMPARE(insertedRanges(inserted), (QList<std::pair<int, int>>{{0, 0}}));
    QCOMPARE(source.rowCount(), 1);
    QCOMPARE(f.query.serverFetchCount(), std::uint64_t{1});

    QVERIFY(source.canFetchMore({}));
    source.fetchMore({});
    // Row 0 is already held, so a batch of 7 is rows 1 to 7.
    QCOMPARE(insertedRanges(inserted).last(), std::make_pair(1, 7));
    QCOMPARE(source.rowCount(), 8);
    QCOMPARE(f.query.serverFetchCount(), std::uint64_t{8});

    // These two bring rows 8 to 14 and then 15 to 19: the second batch is cut short by the end of
    // the result.
    source.fetchMore({});
    source.fetchMore({});
    QCOMPARE(insertedRanges(inserted).last(), std::make_pair(15, 19));
    QCOMPARE(source.rowCount(), 20);
    QVERIFY(!source.canFetchMore({}));
    const auto fetches = f.query.serverFetchCount();
    source.fetchMore({});
    QCOMPARE(f.query.serverFetchCount(), fetches);
    // One insertion from the open and three from the batches; the fetchMore past the end added
    // none.
    QCOMPARE(inserted.count(), 4);

    // Reading cells never fetches.
    f.run(numbered(20) + "select n from r");
    QCOMPARE(resets.count(), 3);  // closed, then opened
    const auto afterOpen = f.query.serverFetchCount();
    // Only row 0 is held. Rows 1 to 19 exist on the server and 20 to 24 nowhere, and asking for
    // either must not fetch.
    for (int row = 0; row < 25; ++row)
        source.data(source.index(row, 0));
    QCOMPARE(f.query.serverFetchCount(), afterOpen);
    QCOMPARE(source.rowCount(), 1);

    // Moving to the last row reports the rest in one notification.
    inserted.clear();
    f.query.last();
    // A move isn't bound by the batch of 7: all 19 remaining rows come as one range.
    QCOMPARE(insertedRanges(inserted), (QList<std::pair<int, int>>{{1, 19}}));
}

void DataSourceTest::showsFieldsAsTextAndNumbersRightAligned()
{
    QueryFixture f("create table t (id integer, name varchar(10), amount numeric(9,2), "
                   "d date, memo blob sub_type text, bin blob sub_type binary);"
                   "insert into t values (1, 'alma', 12.5, '2024-03-05', 'long text', 'x');"
                   "insert into t values (null, null, null, null, null, null);");
    // Set before the cells are read, as the expected decimal comma and date order are Hungarian.
    QLocale::setDefault(QLocale(QLocale::Hungarian, QLocale::Hungary));
    TDataSource source;
    source.setDataSet(&f.query);
    // Nulls last fixes the order the checks rely on: the filled row is 0, the all-null row is 1.
    f.run("select id, name, amount, d, memo, bin from t order by id nulls last");
    // The open holds only row 0; going to the last row brings in row 1 as well.
    f.query.last();
    const QStringList titles{"ID", "NAME", "AMOUNT", "D", "MEMO", "BIN"};
    // Blobs show a tag for their kind instead of their content, and 12.5 gets no padding to the
    // column's two decimals.
    const QStringList first{"1", "alma", "12,5", "2024. 03. 05.", "(MEMO)", "(BLOB)"};
    const QList<bool> right{true, false, true, false, false, false};
    QCOMPARE(source.columnCount(), titles.size());
    for (int c = 0; c < titles.size(); ++c) {
        QCOMPARE(source.headerData(c, Qt::Horizontal).toString(), titles[c]);
        QCOMPARE(source.data(source.index(0, c)).toString(), first[c]);
        QCOMPARE(source.data(source.index(1, c)).toString(), QString());
        const auto align =
            source.data(source.index(0, c), Qt::TextAlignmentRole).value<Qt::Alignment>();
        // Only the right flag is compared, so a vertical alignment in the same value doesn't
        // matter.
        QCOMPARE(bool(align & Qt::AlignRight), right[c]);
    }
    QCOMPARE(source.headerData(0, Qt::Vertical).toString(), QString());
    // The default locale is process-wide and would otherwise carry over into the tests that
    // follow.
    QLocale::setDefault(QLocale::c());
}

void DataSourceTest::followsTheCurrentRowBothWays()
{
    QueryFixture f;
    TDataSource source;
    source.setDataSet(&f.query);
    QSignalSpy rows(&source, &TDataSource::currentRowChanged);
    f.run(numbered(50) + "select n from r");
    QCOMPARE(rows.count(), 1);
    QCOMPARE(rows.last().at(0).toInt(), 0);

    // Setting the row from the model's side moves the query and fetches what is missing: rows 0 to
    // 30, so 31 are held.
    source.setCurrentRow(30);
    QCOMPARE(f.query.recNo(), 30);
    QCOMPARE(rows.last().at(0).toInt(), 30);
    QCOMPARE(source.rowCount(), 31);

    // The other direction: the query is moved directly and the model has to pass it on.
    f.query.prior();
    QCOMPARE(rows.last().at(0).toInt(), 29);
    QCOMPARE(source.currentRow(), 29);

    f.query.close();
    QCOMPARE(rows.last().at(0).toInt(), -1);
    QCOMPARE(source.currentRow(), -1);
}

// A fetch that fails midway must not pass for the end of the result, nor
// be retried (and reported) again by the view's next fetchMore. The model
// reports it and shows nothing itself.
void DataSourceTest::failingFetchStopsAndIsShownOnce()
{
    QueryFixture f;
    TDataSource source;
    source.setDataSet(&f.query);
    // A batch as large as the result makes the first fetchMore run into the row that can't be
    // converted.
    source.setFetchBatch(100);
    const auto failures = failuresOf(source);
    f.run(numbered(100) + "select cast(iif(n = 40, 'x', n) as integer) as v from r");
    BoxCatcher boxes;
    source.fetchMore({});
    QCOMPARE(failures->size(), 1);
    QVERIFY2(failures->first().contains("conversion error"), qPrintable(failures->first()));
    // Rows that arrived before the failure stay, and model and query must agree on how many there
    // are.
    QCOMPARE(source.rowCount(), f.query.fetchedRowCount());
    QVERIFY(source.rowCount() < 40);
    // Together these tell a stop from an end: the query doesn't claim to be complete, yet the
    // model offers no more.
    QVERIFY(!f.query.allFetched());
    QVERIFY(!source.canFetchMore({}));
    source.fetchMore({});
    QCOMPARE(failures->size(), 1);
    QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.texts().join('\n')));

    // The stop belongs to the failed result only; a new open clears it.
    f.run(numbered(3) + "select n from r");
    QVERIFY(source.canFetchMore({}));
}

// The view's fetching reaches the memory budget: one failure saying how
// many rows are held, the views told that the end is known, no fetch and no
// failure after it, no box, and the rows held are the end a move reaches.
// The next open fetches again.
void DataSourceTest::memoryBudgetStopIsShownOnceAndEndsFetching()
{
    QueryFixture f;
    TDataSource source;
    source.setDataSet(&f.query);
    source.setFetchBatch(700);
    // The budget is set before the open and counts the view's own bytes per row too.
    f.budgetForTwoBlocks(wideRows(), TDataSource::kViewBytesPerRow);
    f.run(wideRows());
    bool endAnnounced = false;
    // The flag is read while the signal is being handled, so it latches only if the limit is
    // already set when the views are told.
    connect(&source, &TDataSource::stateChanged, this,
            [&] { endAnnounced = endAnnounced || f.query.fetchLimitReached(); });
    const auto failures = failuresOf(source);
    BoxCatcher boxes;
    // Batches of 700 give 1, 701, 1401 and then stop at 2000 instead of 2101. The cap of 10 keeps
    // a model that never stops from hanging the test.
    for (int i = 0; i < 10 && source.canFetchMore({}); ++i)
        source.fetchMore({});
    QCOMPARE(failures->size(), 1);
    QVERIFY2(failures->first().startsWith(
                 "2000 rows are held and no more are fetched: the next 1000 would pass the "),
             qPrintable(failures->first()));
    QVERIFY(endAnnounced);
    QCOMPARE(source.rowCount(), 2000);
    QVERIFY(!source.canFetchMore({}));
    QVERIFY(!f.query.allFetched());

    const auto fetches = f.query.serverFetchCount();
    source.fetchMore({});
    // Last goes to the end of the rows held, index 1999, without asking the server.
    source.move(&db::TIBQuery::last);
    QCOMPARE(source.currentRow(), 1999);
    QCOMPARE(source.data(source.index(1999, 0)).toString(), QStringLiteral("2000"));
    QCOMPARE(f.query.serverFetchCount(), fetches);
    QCOMPARE(failures->size(), 1);
    QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.texts().join('\n')));

    f.run(wideRows());
    QVERIFY(source.canFetchMore({}));
}

// The class is declared in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(DataSourceTest)
#include "DataSourceTest.moc"
