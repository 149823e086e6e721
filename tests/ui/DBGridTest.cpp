// The result grid on a real embedded database: columns, first-screen
// fetching, keys, double clicks, the read-only editor, and cell text under
// the session the process runs in (hu_HU.UTF-8 or C.UTF-8); in the window,
// what it draws: cut text marked as cut, the start of a wide column.

#include <tuple>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMap>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "BoxCatcher.h"
#include "QueryFixture.h"
#include "ScratchDatabase.h"
#include "SessionLocale.h"
#include "ShownControl.h"
#include "WindowKit.h"
#include "ui/DBGrid.h"
#include "ui/Unit1.h"

using namespace app;
using namespace ui;

class DBGridTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { verifySession(); }
    void cellsShowTheSessionsText_data();
    void cellsShowTheSessionsText();
    void sessionsDecimalSeparatorOpensTheEditor();
    void columnsFollowFieldsAndTitles();
    void indicatorMarksTheCurrentRow();
    void firstScreenFetchesOnlyWhatItShows();
    void rowKeysMoveTheQuery_data();
    void rowKeysMoveTheQuery();
    void columnKeysAndTabStayInTheGrid();
    void homeAndEndWalkRowsWithOneColumn();
    void ctrlEndFetchesAllAndShowsTheLastRow();
    void ctrlEndAtTheMemoryBudgetStopsOnTheLastRowHeld();
    void ctrlEndAfterAFailedFetchStopsOnTheLastRowHeld();
    void followsTheQueryMovedElsewhere();
    void doubleClickMakesTheRightCellCurrent_data();
    void doubleClickMakesTheRightCellCurrent();
    void titleDoubleClickNeitherSortsNorResizes();
    void editorIsReadOnlyAndRefusesWrongCharacters();
    void insertAndDeleteDoNothing();
    void cutTextShowsAnEllipsis_data();
    void cutTextShowsAnEllipsis();
    void wideColumnShowsItsStart_data();
    void wideColumnShowsItsStart();
};

namespace {

// A shown grid with the focus on the fixture's query.
struct Shown : ShownControl<TDBGrid> {
    TDBGrid& grid = control;
    explicit Shown(db::TIBQuery& query) : ShownControl(query, {497, 225}, true) {}
    QPoint cellCenter(int row, int column) const
    {
        return grid.visualRect(source.index(row, column)).center();
    }
    QPoint indicatorAt(int row) const
    {
        const QHeaderView* h = grid.verticalHeader();
        return {h->width() / 2, h->sectionViewportPosition(row) + h->sectionSize(row) / 2};
    }
    QPoint titleCenter(int column) const
    {
        const QHeaderView* h = grid.horizontalHeader();
        return {h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2};
    }
    int row() const { return grid.currentIndex().row(); }
    // The open cell editor, null when none (closed ones linger hidden).
    QLineEdit* editor() const
    {
        for (QLineEdit* e : grid.viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                return e;
        return nullptr;
    }
    int column() const { return grid.selectedField(); }
};

// As the platform delivers a double click to a widget.
void doubleClick(QWidget* widget, QPoint at)
{
    QTest::mousePress(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

const std::string kThreeColumns =
    "select n, 'text ' || cast(n as varchar(10)) as t, n * 2 as d from r";

}  // namespace

const std::string kValuesOfEachKind =
    "select cast(123.45 as double precision) as d, cast(-0.2 as float) as f,"
    " cast(1e-7 as double precision) as tiny, cast(-1234.5 as numeric(9,2)) as n,"
    " cast(123456 as integer) as i, cast('2024-03-05' as date) as dt,"
    " cast('2024-03-05 07:08:09' as timestamp) as ts,"
    " cast('2024-03-05 00:00:00' as timestamp) as midnight, cast('Győr' as char(6)) as c,"
    " cast(null as double precision) as nothing from rdb$database";

// DOUBLE cells were garbled under a decimal comma ("1,2,345"). What the grid
// shows, each text by hand: Hungarian, then C.
void DBGridTest::cellsShowTheSessionsText_data()
{
    addSessionColumns();
    sessionRow("double", 0, "123,45", "123.45");
    sessionRow("float", 1, "-0,200000002980232", "-0.200000002980232");
    sessionRow("double, scientific", 2, "1E-7", "1E-7");
    sessionRow("numeric(9,2)", 3, "-1234,5", "-1234.5");
    sessionRow("integer", 4, "123456", "123456");
    sessionRow("date", 5, "2024. 03. 05.", "5 Mar 2024");
    sessionRow("timestamp", 6, "2024. 03. 05. 7:08:09", "5 Mar 2024 07:08:09");
    sessionRow("timestamp at midnight", 7, "2024. 03. 05.", "5 Mar 2024");
    // A CHAR(6) of character set NONE is six bytes; in the UTF8 database's
    // code page "Győr" takes five, so the server leaves one blank.
    sessionRow("char", 8, "Győr ", "Győr ");
    sessionRow("NULL", 9, "", "");
}

void DBGridTest::cellsShowTheSessionsText()
{
    QFETCH(int, column);
    QFETCH(QString, inHungarian);
    QFETCH(QString, inC);
    QueryFixture f;
    Shown s(f.query);
    f.run(kValuesOfEachKind);
    QCOMPARE(s.grid.model()->index(0, column).data().toString(), forSession(inHungarian, inC));
}

// The editor takes the session's decimal separator in a DOUBLE cell and
// refuses the other one.
void DBGridTest::sessionsDecimalSeparatorOpensTheEditor()
{
    QueryFixture f;
    Shown s(f.query);
    f.run(kValuesOfEachKind);
    const bool comma = sessionUnderTest() == Session::Hungarian;
    QTest::keyClicks(&s.grid, comma ? "." : ",");
    QVERIFY(!s.editor());
    QTest::keyClicks(&s.grid, comma ? "," : ".");
    QVERIFY(s.editor());
    QCOMPARE(s.editor()->text(), forSession(QStringLiteral("123,45"), QStringLiteral("123.45")));
}

void DBGridTest::columnsFollowFieldsAndTitles()
{
    QueryFixture f(
        "create table t (a varchar(20), a_long_title_for_a_small_column smallint, c char(3));");
    Shown s(f.query);
    QHeaderView* titles = s.grid.horizontalHeader();
    QCOMPARE(s.source.columnCount(), 1);
    QCOMPARE(s.grid.selectedField(), -1);

    f.run("select a, a_long_title_for_a_small_column, c from t");
    QCOMPARE(titles->count(), 3);
    QCOMPARE(s.grid.selectedField(), 0);  // no rows, yet a column
    const int zero = s.grid.fontMetrics().horizontalAdvance(u'0');
    const QFontMetrics titleMetrics = titles->fontMetrics();
    QCOMPARE(titles->sectionSize(0), 20 * zero + 4);
    QCOMPARE(titles->sectionSize(1),
             titleMetrics.horizontalAdvance(QStringLiteral("A_LONG_TITLE_FOR_A_SMALL_COLUMN")) + 4);
    QCOMPARE(titles->sectionSize(2), std::max(3 * zero, titleMetrics.horizontalAdvance(u'C')) + 4);
    QVERIFY(titles->defaultAlignment() & Qt::AlignLeft);
    QVERIFY(titles->sectionsMovable());
    QCOMPARE(titles->sectionResizeMode(0), QHeaderView::Interactive);
    QVERIFY(!s.grid.isSortingEnabled());
    QVERIFY(s.grid.showGrid());
    QVERIFY(s.grid.verticalHeader()->isVisible());
    QVERIFY(s.grid.verticalHeader()->width() <= 12);

    f.run("delete from t");
    QCOMPARE(titles->count(), 1);
    QCOMPARE(s.source.headerData(0, Qt::Horizontal).toString(), QString());
    QCOMPARE(s.grid.selectedField(), -1);
}

// Dark pixels in a row's part of the indicator column.
int darkPixels(QHeaderView* indicator, int row)
{
    const QImage image = indicator->viewport()->grab().toImage();
    int dark = 0;
    const int top = indicator->sectionViewportPosition(row);
    for (int y = top + 2; y < top + indicator->sectionSize(row) - 2; ++y)
        for (int x = 2; x < image.width() - 2; ++x)
            dark += qGray(image.pixel(x, y)) < 80;
    return dark;
}

void DBGridTest::indicatorMarksTheCurrentRow()
{
    QueryFixture f;
    Shown s(f.query);
    f.run(numbered(4) + "select n from r");
    f.query.moveTo(2);
    QHeaderView* indicator = s.grid.verticalHeader();
    QVERIFY(darkPixels(indicator, 2) > 4);
    for (int row : {0, 1, 3})
        QCOMPARE(darkPixels(indicator, row), 0);
    QCOMPARE(s.source.headerData(2, Qt::Vertical).toString(), QString());
}

// The view keeps asking while its last row is on screen; the batch is the
// screen's height, so the first screen costs the rows it shows and the one
// row that tells the view the screen is full.
void DBGridTest::firstScreenFetchesOnlyWhatItShows()
{
    QueryFixture f;
    Shown s(f.query);
    f.run(numbered(1000) + "select n from r");
    QApplication::processEvents();
    QTest::qWait(50);
    const int visible = s.grid.visibleRowCount();
    QVERIFY(visible > 5);
    QCOMPARE(s.source.fetchBatch(), visible);
    QVERIFY2(f.query.serverFetchCount() <= std::uint64_t(visible + 1),
             qPrintable(QString::number(f.query.serverFetchCount())));
    // ... and the screen is full.
    QVERIFY(s.source.rowCount() >= visible);
    QVERIFY(!f.query.allFetched());
}

void DBGridTest::rowKeysMoveTheQuery_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("expected");  // "page" = start + one page
    QTest::newRow("down") << 0 << int(Qt::Key_Down) << 0 << "1";
    QTest::newRow("up") << 5 << int(Qt::Key_Up) << 0 << "4";
    QTest::newRow("up at the top") << 0 << int(Qt::Key_Up) << 0 << "0";
    QTest::newRow("page down") << 0 << int(Qt::Key_PageDown) << 0 << "page";
    QTest::newRow("page up") << 40 << int(Qt::Key_PageUp) << 0 << "-page";
    QTest::newRow("page up near the top") << 2 << int(Qt::Key_PageUp) << 0 << "0";
    QTest::newRow("ctrl+home") << 30 << int(Qt::Key_Home) << int(Qt::ControlModifier) << "0";
}

void DBGridTest::rowKeysMoveTheQuery()
{
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, expected);
    QueryFixture f;
    Shown s(f.query);
    f.run(numbered(200) + kThreeColumns);
    // A page is as many rows as the viewport shows whole, counted on screen
    // from the top, where the grid stands after the run.
    int page = 0;
    while (page < s.source.rowCount()
           && s.grid.visualRect(s.source.index(page, 1)).bottom() < s.grid.viewport()->height())
        ++page;
    QVERIFY2(page > 1 && page < s.source.rowCount(), qPrintable(QString::number(page)));
    f.query.moveTo(start);
    QTest::keyClick(&s.grid, Qt::Key_Right);
    const int row = expected == "page"    ? start + page
                    : expected == "-page" ? start - page
                                          : expected.toInt();
    QTest::keyClick(&s.grid, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(f.query.recNo(), row);
    QCOMPARE(s.row(), row);
    QCOMPARE(s.column(), 1);  // rows move, the column stays
    QVERIFY(s.grid.hasFocus());
}

void DBGridTest::columnKeysAndTabStayInTheGrid()
{
    QueryFixture f;
    Shown s(f.query);
    f.run(numbered(3) + kThreeColumns);
    QTest::keyClick(&s.grid, Qt::Key_Right);
    QCOMPARE(s.column(), 1);
    QTest::keyClick(&s.grid, Qt::Key_End);
    QCOMPARE(s.column(), 2);
    QTest::keyClick(&s.grid, Qt::Key_Right);
    QCOMPARE(s.column(), 2);
    QTest::keyClick(&s.grid, Qt::Key_Home);
    QCOMPARE(s.column(), 0);
    QTest::keyClick(&s.grid, Qt::Key_Left);
    QCOMPARE(s.column(), 0);
    QCOMPARE(f.query.recNo(), 0);

    // Tab past the last column wraps to the next row's first column.
    QTest::keyClick(&s.grid, Qt::Key_Tab);
    QTest::keyClick(&s.grid, Qt::Key_Tab);
    QTest::keyClick(&s.grid, Qt::Key_Tab);
    QCOMPARE(f.query.recNo(), 1);
    QCOMPARE(s.row(), 1);
    QCOMPARE(s.column(), 0);
    QVERIFY(s.grid.hasFocus());
    QTest::keyClick(&s.grid, Qt::Key_Backtab);
    QCOMPARE(f.query.recNo(), 0);
    QCOMPARE(s.column(), 2);
    // On the last row Tab keeps to the grid.
    f.query.last();
    QTest::keyClick(&s.grid, Qt::Key_End);
    QTest::keyClick(&s.grid, Qt::Key_Tab);
    QCOMPARE(f.query.recNo(), 2);
    QCOMPARE(s.column(), 0);
    QVERIFY(s.grid.hasFocus());

    // Columns moved by their titles are walked in their shown order.
    s.grid.horizontalHeader()->moveSection(0, 2);  // shown: T, D, N
    QTest::keyClick(&s.grid, Qt::Key_Home);
    QCOMPARE(s.column(), 1);
    QTest::keyClick(&s.grid, Qt::Key_End);
    QCOMPARE(s.column(), 0);
}

void DBGridTest::homeAndEndWalkRowsWithOneColumn()
{
    QueryFixture f;
    Shown s(f.query);
    f.run(numbered(30) + "select n from r");
    QTest::keyClick(&s.grid, Qt::Key_End);
    QCOMPARE(f.query.recNo(), 29);
    QCOMPARE(s.row(), 29);
    QTest::keyClick(&s.grid, Qt::Key_Home);
    QCOMPARE(f.query.recNo(), 0);
    QCOMPARE(s.row(), 0);
}

void DBGridTest::ctrlEndFetchesAllAndShowsTheLastRow()
{
    QueryFixture f;
    Shown s(f.query);
    f.run(numbered(1000) + kThreeColumns);
    QTest::keyClick(&s.grid, Qt::Key_Right);
    QTest::keyClick(&s.grid, Qt::Key_End, Qt::ControlModifier);
    QVERIFY(f.query.allFetched());
    QCOMPARE(f.query.recNo(), 999);
    QCOMPARE(s.source.rowCount(), 1000);
    QCOMPARE(s.row(), 999);
    QCOMPARE(s.column(), 1);
    QVERIFY(s.grid.viewport()->rect().intersects(s.grid.visualRect(s.source.index(999, 1))));
}

// Ctrl+End on a result larger than the memory budget: one box, and the
// grid on the last row held. Then the keys walk the rows held, and neither
// Ctrl+End, Down, Page Down nor a scroll to the end brings the box back.
// Before the budget, the fetch ran until memory ran out, and Qt's header
// crashed taking the rows in.
void DBGridTest::ctrlEndAtTheMemoryBudgetStopsOnTheLastRowHeld()
{
    QueryFixture f;
    Shown s(f.query);
    f.budgetForTwoBlocks(wideRows(), TDataSource::kViewBytesPerRow);
    f.run(wideRows());
    BoxCatcher boxes;
    QTest::keyClick(&s.grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY2(boxes.texts().first().startsWith("2000 rows are held and no more are fetched"),
             qPrintable(boxes.texts().first()));
    QCOMPARE(s.source.rowCount(), 2000);
    QCOMPARE(s.row(), 1999);
    QCOMPARE(s.grid.currentIndex().data().toString(), QStringLiteral("2000"));
    QVERIFY(s.grid.viewport()->rect().intersects(s.grid.visualRect(s.source.index(1999, 0))));

    QTest::keyClick(&s.grid, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(s.row(), 0);
    QTest::keyClick(&s.grid, Qt::Key_Down);
    QCOMPARE(s.row(), 1);
    QCOMPARE(s.grid.currentIndex().data().toString(), QStringLiteral("2"));
    QTest::keyClick(&s.grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(s.row(), 1999);
    QTest::keyClick(&s.grid, Qt::Key_Down);
    QTest::keyClick(&s.grid, Qt::Key_PageDown);
    QCOMPARE(s.row(), 1999);
    QCOMPARE(f.query.recNo(), 1999);
    s.grid.verticalScrollBar()->setValue(0);
    QApplication::processEvents();
    s.grid.verticalScrollBar()->setValue(s.grid.verticalScrollBar()->maximum());
    QApplication::processEvents();
    QCOMPARE(s.source.rowCount(), 2000);
    QCOMPARE(boxes.texts().size(), 1);
}

// A selectable procedure that raises its exception after 500 rows: Ctrl+End
// shows the exception once and stands on row 500; the rows held are the
// end, so later Ctrl+End keys fetch nothing and bring no box (a cursor
// fetched again at every Ctrl+End shows "request synchronization error"
// each time). The transaction is untouched: the close commits.
void DBGridTest::ctrlEndAfterAFailedFetchStopsOnTheLastRowHeld()
{
    QueryFixture f("create exception fetch_failed 'the procedure failed after 500 rows';\n"
                   "create table marker (note varchar(40));\n"
                   "set term ^ ;\n"
                   "create procedure gen_fail returns (n integer) as\n"
                   "begin\n"
                   "  insert into marker values ('before the rows');\n"
                   "  n = 0;\n"
                   "  while (n < 100000) do\n"
                   "  begin\n"
                   "    n = n + 1;\n"
                   "    if (n > 500) then exception fetch_failed;\n"
                   "    suspend;\n"
                   "  end\n"
                   "end ^\n"
                   "set term ; ^\n");
    Shown s(f.query);
    f.run("select n from gen_fail");
    BoxCatcher boxes;
    QTest::keyClick(&s.grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY2(boxes.texts().first().contains("the procedure failed after 500 rows"),
             qPrintable(boxes.texts().first()));
    QCOMPARE(s.source.rowCount(), 500);
    QCOMPARE(s.row(), 499);
    QCOMPARE(s.grid.currentIndex().data().toString(), QStringLiteral("500"));
    const auto fetches = f.query.serverFetchCount();

    QTest::keyClick(&s.grid, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(s.row(), 0);
    QTest::keyClick(&s.grid, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(&s.grid, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(&s.grid, Qt::Key_Down);
    QCOMPARE(s.row(), 499);
    QCOMPARE(s.grid.currentIndex().data().toString(), QStringLiteral("500"));
    QCOMPARE(boxes.texts().size(), 1);
    QCOMPARE(f.query.serverFetchCount(), fetches);
    QVERIFY(f.query.eof());

    QCOMPARE(db::disconnect(f.components.database, f.components.transaction, f.query),
             std::nullopt);
    // The procedure's insert before its rows, as isql-fb sees it.
    const std::string notes = f.database.isql("select 'notes: ' || count(*) from marker;");
    QVERIFY2(notes.find("notes: 1") != std::string::npos, notes.c_str());
}

void DBGridTest::followsTheQueryMovedElsewhere()
{
    QueryFixture f;
    Shown s(f.query);
    f.run(numbered(100) + kThreeColumns);
    QTest::keyClick(&s.grid, Qt::Key_End);
    f.query.moveTo(60);
    QCOMPARE(s.row(), 60);
    QCOMPARE(s.column(), 2);
    f.query.first();
    QCOMPARE(s.row(), 0);
}

void DBGridTest::doubleClickMakesTheRightCellCurrent_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("withFirstClick");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    // The current cell before the double click is row 1, column 1.
    QTest::newRow("data cell") << "cell" << true << 2 << 2;
    QTest::newRow("data cell, double click event alone") << "cell" << false << 2 << 2;
    QTest::newRow("indicator: only the row") << "indicator" << true << 0 << 1;
    QTest::newRow("indicator, double click event alone") << "indicator" << false << 0 << 1;
    QTest::newRow("title: nothing moves") << "title" << true << 1 << 1;
    QTest::newRow("empty area: nothing moves") << "empty" << true << 1 << 1;
    QTest::newRow("open editor") << "editor" << true << 1 << 1;
}

void DBGridTest::doubleClickMakesTheRightCellCurrent()
{
    QFETCH(QString, where);
    QFETCH(bool, withFirstClick);
    QFETCH(int, row);
    QFETCH(int, column);
    // What QTest::mouseDClick sends to a widget: the double click event only.
    auto doubleClick = [&](QWidget* widget, QPoint at) {
        if (withFirstClick)
            ::doubleClick(widget, at);
        else
            QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
    };
    QueryFixture f;
    Shown s(f.query);
    f.run(numbered(3) + kThreeColumns);
    f.query.last();
    f.query.moveTo(1);
    QTest::keyClick(&s.grid, Qt::Key_Right);
    QSignalSpy clicks(&s.grid, &TDBGrid::dblClick);

    if (where == "cell") {
        doubleClick(s.grid.viewport(), s.cellCenter(2, 2));
    } else if (where == "indicator") {
        doubleClick(s.grid.verticalHeader()->viewport(), s.indicatorAt(0));
    } else if (where == "title") {
        doubleClick(s.grid.horizontalHeader()->viewport(), s.titleCenter(2));
    } else if (where == "empty") {
        const QPoint below(s.cellCenter(2, 0).x(), s.grid.viewport()->height() - 3);
        QVERIFY(!s.grid.indexAt(below).isValid());
        doubleClick(s.grid.viewport(), below);
    } else {
        QTest::keyClick(&s.grid, Qt::Key_F2);
        QLineEdit* editor = s.editor();
        QVERIFY(editor);
        doubleClick(editor, editor->rect().center());
    }
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(f.query.recNo(), row);
    QCOMPARE(s.row(), row);
    QCOMPARE(s.column(), column);
}

// A double click on a title's border would fit the column to its content,
// and a click on a title would sort or select the column.
void DBGridTest::titleDoubleClickNeitherSortsNorResizes()
{
    QueryFixture f;
    Shown s(f.query);
    f.run(numbered(5) + "select 6 - n as n, 'x' as t from r");
    QHeaderView* titles = s.grid.horizontalHeader();
    const int width = titles->sectionSize(0);
    const QPoint border(titles->sectionViewportPosition(0) + width - 1, titles->height() / 2);
    doubleClick(titles->viewport(), border);
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, s.titleCenter(0));
    QCOMPARE(titles->sectionSize(0), width);
    QCOMPARE(s.source.data(s.source.index(0, 0)).toString(), QStringLiteral("5"));
    QCOMPARE(s.column(), 0);
    QCOMPARE(s.grid.selectionModel()->selectedIndexes().size(), 1);
}

void DBGridTest::editorIsReadOnlyAndRefusesWrongCharacters()
{
    QueryFixture f;
    Shown s(f.query);
    f.run(numbered(3) + kThreeColumns);

    // A letter does not fit the numeric column: no editor opens.
    QTest::keyClick(&s.grid, Qt::Key_A);
    QVERIFY(!s.editor());
    // A digit does, and opens a read-only editor holding the cell's text.
    QTest::keyClick(&s.grid, Qt::Key_7);
    QVERIFY(s.editor());
    QVERIFY(s.editor()->isReadOnly());
    QCOMPARE(s.editor()->text(), QStringLiteral("1"));
    QTest::keyClicks(s.editor(), "9x");
    QCOMPARE(s.editor()->text(), QStringLiteral("1"));
    QTest::keyClick(s.editor(), Qt::Key_Escape);
    QVERIFY(!s.editor());

    // Any character fits text; Enter and F2 open the editor too.
    const QString text = s.source.data(s.source.index(0, 1)).toString();
    QVERIFY(text.startsWith("text 1"));
    QTest::keyClick(&s.grid, Qt::Key_Right);
    QTest::keyClick(&s.grid, Qt::Key_Q);
    QVERIFY(s.editor());
    QTest::keyClick(s.editor(), Qt::Key_Escape);
    QTest::keyClick(&s.grid, Qt::Key_Return);
    QVERIFY(s.editor());
    QTest::keyClick(s.editor(), Qt::Key_Delete);
    QTest::keyClick(s.editor(), Qt::Key_Return);
    QTRY_VERIFY(!s.editor());
    QCOMPARE(s.source.data(s.source.index(0, 1)).toString(), text);
    QTest::keyClick(&s.grid, Qt::Key_F2);
    QVERIFY(s.editor());
}

void DBGridTest::insertAndDeleteDoNothing()
{
    QueryFixture f;
    Shown s(f.query);
    f.run(numbered(3) + kThreeColumns);
    f.query.moveTo(1);
    const int rows = s.source.rowCount();
    QTest::keyClick(&s.grid, Qt::Key_Insert);
    QTest::keyClick(&s.grid, Qt::Key_Delete);
    QVERIFY(!s.editor());
    QCOMPARE(f.query.recNo(), 1);
    QCOMPARE(s.source.rowCount(), rows);
    QCOMPARE(s.source.data(s.source.index(1, 0)).toString(), QStringLiteral("2"));
}

namespace {

// A run of pixel columns with ink, between columns without: one glyph, or a
// few that touch. In the cell's coordinates.
struct Blot {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    int height() const { return bottom - top + 1; }
};

// The blots of a cell as the grid draws it, left to right: ink is a pixel
// well apart from the cell's background, which is read at its corner.
QList<Blot> blotsOf(TDBGrid& grid, const QModelIndex& index)
{
    const QImage image = grid.viewport()->grab().toImage();
    const QRect cell = grid.visualRect(index).intersected(grid.viewport()->rect());
    const int background = qGray(image.pixel(cell.topLeft()));
    QList<Blot> blots;
    bool inBlot = false;
    for (int x = 0; x < cell.width(); ++x) {
        int top = -1;
        int bottom = -1;
        for (int y = 0; y < cell.height(); ++y) {
            if (std::abs(qGray(image.pixel(cell.left() + x, cell.top() + y)) - background) > 80) {
                top = top < 0 ? y : top;
                bottom = y;
            }
        }
        if (top < 0) {
            inBlot = false;
            continue;
        }
        if (!inBlot)
            blots.append({x, x, top, bottom});
        Blot& blot = blots.last();
        blot.right = x;
        blot.top = std::min(blot.top, top);
        blot.bottom = std::max(blot.bottom, bottom);
        inBlot = true;
    }
    return blots;
}

QString describe(const QList<Blot>& blots)
{
    QStringList parts;
    for (const Blot& b : blots)
        parts << QStringLiteral("%1-%2 y%3-%4").arg(b.left).arg(b.right).arg(b.top).arg(b.bottom);
    return parts.join(QStringLiteral(", "));
}

int tallest(const QList<Blot>& blots)
{
    int height = 0;
    for (const Blot& b : blots)
        height = std::max(height, b.height());
    return height;
}

// The line that most tall glyphs (digits, capitals) stand on.
int baseline(const QList<Blot>& blots)
{
    QMap<int, int> votes;
    for (const Blot& b : blots)
        if (2 * b.height() > tallest(blots))
            ++votes[b.bottom];
    int line = 0;
    int most = 0;
    for (auto it = votes.cbegin(); it != votes.cend(); ++it)
        if (it.value() > most)
            std::tie(line, most) = std::tuple(it.key(), it.value());
    return line;
}

// An ellipsis from blot first on: three small dots on the baseline, and a
// tall glyph next to them on the side of the text (then = +1 or -1).
bool ellipsisAt(const QList<Blot>& blots, qsizetype first, int then)
{
    if (first < 0 || first + 3 > blots.size())
        return false;
    const int line = baseline(blots);
    for (qsizetype i = first; i < first + 3; ++i)
        if (3 * blots[i].height() > tallest(blots) || std::abs(blots[i].bottom - line) > 1)
            return false;
    const qsizetype next = then > 0 ? first + 3 : first - 1;
    return next >= 0 && next < blots.size() && 2 * blots[next].height() > tallest(blots);
}

// A dialect-1 WIN1250 database like the demo's, two rows of each table so
// that a checked cell need not be the current one.
const char* const kShop =
    "create table termekek (id integer, nev varchar(40), ar numeric(9,2), suly_kg float,"
    " raktaron smallint, datum date, rogzitve timestamp, kod char(4), jel char(10),"
    " szoveg varchar(10));\n"
    "insert into termekek values (1, 'Ceruza HB', 89.9, 0.01, 120, '2024-03-05',"
    " '2024-03-05 07:08:09', '9021', 'ab', 'WWWWWWWWWW');\n"
    "insert into termekek select * from termekek;\n"
    "create table rendelesek (id integer, datum date, osszeg numeric(15,2),"
    " allapot varchar(20), megjegyzes varchar(200));\n"
    "insert into rendelesek values (1, '2021-03-06', 27919000.37, 'fizetve',"
    " 'Kerem, hivjon fel erkezes elott!');\n"
    "insert into rendelesek select * from rendelesek;\n";

}  // namespace

// Regression: cut with no mark, 0.00999999977648258 in a FLOAT column read
// as 00999999977648258, and 0.0149999996647239 as .0149999996647239. A cell
// whose text does not fit shows an ellipsis on the side that is cut (the
// left of a right-aligned number, the right of left-aligned text), and a
// value that fits, one as wide as its column's width was made for included,
// shows none and touches neither border. Columns narrowed by a user too.
void DBGridTest::cutTextShowsAnEllipsis_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("narrowed");  // to three 0s, as by dragging its border
    QTest::addColumn<QString>("cut");    // "left", "right" or "none"
    QTest::newRow("FLOAT longer than its column") << "SULY_KG" << false << "left";
    QTest::newRow("NUMERIC that fits") << "AR" << false << "none";
    QTest::newRow("NUMERIC, narrowed") << "AR" << true << "left";
    QTest::newRow("SMALLINT") << "RAKTARON" << false << "none";
    QTest::newRow("TIMESTAMP") << "ROGZITVE" << false << "none";
    QTest::newRow("DATE, narrowed") << "DATUM" << true << "right";
    QTest::newRow("CHAR(4) of four digits: the column's full width") << "KOD" << false << "none";
    QTest::newRow("CHAR padded with blanks") << "JEL" << false << "none";
    QTest::newRow("VARCHAR(10) of letters wider than 0") << "SZOVEG" << false << "right";
    QTest::newRow("VARCHAR, narrowed") << "NEV" << true << "right";
}

void DBGridTest::cutTextShowsAnEllipsis()
{
    QFETCH(QString, field);
    QFETCH(bool, narrowed);
    QFETCH(QString, cut);
    testsupport::ScratchDatabase database(1, "WIN1250", kShop);
    std::unique_ptr<TForm1> form = openWindow(database.settings());
    BoxCatcher catcher;
    run(*form, QStringLiteral("select id, nev, ar, suly_kg, raktaron, datum, rogzitve, kod, jel,"
                              " szoveg from termekek"));
    QVERIFY2(catcher.boxes().isEmpty(), qPrintable(catcher.texts().join('\n')));
    TDBGrid& grid = *form->DBGrid1;
    int column = 0;
    while (form->DataSource1->headerData(column, Qt::Horizontal).toString() != field)
        QVERIFY(++column < form->DataSource1->columnCount());
    if (narrowed)
        grid.horizontalHeader()->resizeSection(column,
                                               3 * grid.fontMetrics().horizontalAdvance(u'0') + 4);
    // Row 1: the current cell, on row 0, is drawn with a focus frame.
    const QModelIndex cell = form->DataSource1->index(1, column);
    grid.scrollTo(cell);
    const int width = grid.visualRect(cell).width();
    QVERIFY(grid.visualRect(cell).right() < grid.viewport()->width());

    const QList<Blot> blots = blotsOf(grid, cell);
    const QString seen = QStringLiteral("%1 in %2 px: %3")
                             .arg(cell.data().toString())
                             .arg(width)
                             .arg(describe(blots));
    QVERIFY2(!blots.isEmpty(), qPrintable(seen));
    // Nothing is cut off at a border: no glyph is sliced by it.
    QVERIFY2(blots.first().left >= 1 && blots.last().right <= width - 2, qPrintable(seen));
    QCOMPARE(ellipsisAt(blots, 0, +1), cut == "left");
    QCOMPARE(ellipsisAt(blots, blots.size() - 3, -1), cut == "right");
}

// Regression: End, or Right up to a VARCHAR(200) wider than the grid,
// scrolled to the column's right end: no title, no value in sight. The
// focused column's start (its title and its values' beginnings) is in view;
// a column narrower than the view is shown whole; the scroll bar still
// reaches a wide last column's end.
void DBGridTest::wideColumnShowsItsStart_data()
{
    QTest::addColumn<QString>("statement");
    QTest::newRow("wide column last") << "select * from rendelesek";
    QTest::newRow("wide column in the middle") << "select id, megjegyzes, allapot from rendelesek";
}

void DBGridTest::wideColumnShowsItsStart()
{
    QFETCH(QString, statement);
    testsupport::ScratchDatabase database(1, "WIN1250", kShop);
    std::unique_ptr<TForm1> form = openWindow(database.settings());
    run(*form, statement);
    TDBGrid& grid = *form->DBGrid1;
    QHeaderView* titles = grid.horizontalHeader();
    const int shown = grid.viewport()->width();
    const int last = form->DataSource1->columnCount() - 1;
    grid.setFocus();

    // The column's start is in view, the title drawn there and the value
    // starting right at the cell's left.
    const auto startInView = [&](int column) {
        const int x = grid.columnViewportPosition(column);
        const QString where = QStringLiteral("column %1 at %2").arg(column).arg(x);
        QVERIFY2(x >= 0 && x < shown, qPrintable(where));
        QCOMPARE(titles->sectionViewportPosition(column), x);
        if (grid.columnWidth(column) <= shown)
            QVERIFY2(x + grid.columnWidth(column) <= shown, qPrintable(where));
        const QImage title = titles->viewport()->grab().toImage();
        int ink = 0;
        for (int y = 0; y < title.height(); ++y)
            for (int i = x + 2; i < std::min(x + 40, shown); ++i)
                ink += qGray(title.pixel(i, y)) < 100;
        QVERIFY2(ink > 10, qPrintable(where));
        const QList<Blot> value = blotsOf(grid, form->DataSource1->index(1, column));
        QVERIFY2(!value.isEmpty(), qPrintable(where));
        const bool numeric = form->DataSource1->index(1, column).data(Qt::TextAlignmentRole).toInt()
                             & Qt::AlignRight;
        if (!numeric)
            QVERIFY2(value.first().left <= 4, qPrintable(where + ": " + describe(value)));
    };

    QTest::keyClick(&grid, Qt::Key_End);
    QCOMPARE(grid.selectedField(), last);
    startInView(last);
    if (QTest::currentTestFailed())
        return;
    QTest::keyClick(&grid, Qt::Key_Home);
    for (int column = 0; column <= last; ++column) {
        QCOMPARE(grid.selectedField(), column);
        startInView(column);
        if (QTest::currentTestFailed())
            return;
        QTest::keyClick(&grid, Qt::Key_Right);
    }
    // At the scroll bar's end, the last column's end.
    QScrollBar* bar = grid.horizontalScrollBar();
    bar->setValue(bar->maximum());
    QCOMPARE(grid.columnViewportPosition(last) + grid.columnWidth(last), shown);
}

LEKERDEZ_SESSION_TEST_MAIN(DBGridTest)
#include "DBGridTest.moc"
