// Value picking: a double click in the grid appends the current cell's value
// to the editor as one new last line, by type, under the session the process
// runs in (hu_HU.UTF-8 or C.UTF-8); clicks on the title and the indicator
// column; clicks when there is nothing to pick.

// Mouse events go through the window, as the window system delivers them: the
// two presses of a double click arrive as press, release, press, double
// click, release.
#define QTEST_QPA_MOUSE_HANDLING
#include <QApplication>
#include <QHeaderView>
#include <QTest>

#include "BoxCatcher.h"
#include "ScratchDatabase.h"
#include "SessionLocale.h"
#include "WindowKit.h"
#include "ui/Unit1.h"

using namespace app;
using namespace ui;

namespace {

// A dialect-3 database holds every type a dialect-1 client can still read.
const char* const kAllTypes =
    "create table alltypes (id integer, c_smallint smallint, c_integer integer, c_bigint bigint,\n"
    "  c_num41 numeric(4,1), c_num92 numeric(9,2), c_num184 numeric(18,4), c_dec186 "
    "decimal(18,6),\n"
    "  c_float float, c_double double precision, c_date date, c_time time,\n"
    "  c_midnight timestamp, c_timestamp timestamp, c_char char(6), c_varchar varchar(20),\n"
    "  c_memo blob sub_type text, c_blob blob sub_type binary, c_bool boolean,\n"
    "  c_num44 numeric(4,4), c_num96 numeric(9,6), c_big_double double precision,\n"
    "  c_tiny_double double precision);\n"
    "insert into alltypes values (1, -12, 123456, 9007199254740993, -3.5, 1234.50, 1234567.8901,\n"
    "  3.141593, 1.5, 0.1234567890123456789, '2024-02-29', '13:14:15.1234',\n"
    "  '2024-02-29 00:00:00', '2024-02-29 13:14:15.5', 'ab', 'xyz ', 'line one', x'414243', "
    "true,\n"
    "  -0.1234, -12.345678, 6.02214076e23, -1.6e-19);\n"
    "insert into alltypes (id) values (2);\n"
    "create table other (id integer);\n";

// A dialect-1 database: NUMERIC(15,2) is a DOUBLE there and DATE holds a time.
const char* const kDialect1 =
    "create table amounts (id integer, osszeg numeric(15,2), keret numeric(15,2),\n"
    "  datum date, rogzitve date, suly float);\n"
    "insert into amounts values (1, 123.45, -1234567.8, '2024-02-29', '2024-02-29 08:09:10',"
    " 0.2);\n"
    "insert into amounts (id) values (2);\n";

void doubleClickCellThroughWindow(TDBGrid& grid, int row, int column)
{
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cellCenter(grid, row, column));
}

void doubleClickTitle(TDBGrid& grid, int column)
{
    QHeaderView* header = grid.horizontalHeader();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, at);
}

void doubleClickIndicator(TDBGrid& grid, int row)
{
    QHeaderView* indicator = grid.verticalHeader();
    const QPoint at(indicator->width() / 2,
                    indicator->sectionViewportPosition(row) + indicator->sectionSize(row) / 2);
    QTest::mouseDClick(indicator->viewport(), Qt::LeftButton, {}, at);
}

}  // namespace

class ValuePickTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        verifySession();
        database_ = std::make_unique<testsupport::ScratchDatabase>(3, "NONE", kAllTypes);
        form_ = openWindow(database_->settings());
        run(*form_, QStringLiteral("select * from alltypes order by id"));
        QCOMPARE(form_->DataSource1->rowCount(), 2);
    }
    void cleanupTestCase()
    {
        form_.reset();
        database_.reset();
    }

    // FLOAT and DOUBLE values were garbled under a decimal comma ("1,2,345"
    // for 123.45). Each text by hand: Hungarian, then C.
    void pickedValueByType_data()
    {
        addSessionColumns();
        sessionRow("smallint", 1, "-12", "-12");
        sessionRow("integer", 2, "123456", "123456");
        sessionRow("bigint", 3, "9007199254740993", "9007199254740993");
        sessionRow("numeric(4,1), 16 bit", 4, "-3,5", "-3.5");
        sessionRow("numeric(9,2), 32 bit", 5, "1234,5", "1234.5");
        sessionRow("numeric(18,4), 64 bit", 6, "1234567,8901", "1234567.8901");
        sessionRow("decimal(18,6), 64 bit, general", 7, "3,141593", "3.141593");
        sessionRow("float", 8, "1,5", "1.5");
        sessionRow("double", 9, "0,123456789012346", "0.123456789012346");
        sessionRow("date", 10, "2024. 02. 29.", "29 Feb 2024");
        sessionRow("time", 11, "13:14:15", "13:14:15");
        sessionRow("timestamp at midnight", 12, "2024. 02. 29.", "29 Feb 2024");
        sessionRow("timestamp", 13, "2024. 02. 29. 13:14:15", "29 Feb 2024 13:14:15");
        sessionRow("char keeps its padding", 14, "ab    ", "ab    ");
        sessionRow("varchar as stored", 15, "xyz ", "xyz ");
        sessionRow("text blob", 16, "line one", "line one");
        sessionRow("binary blob", 17, "ABC", "ABC");
        sessionRow("boolean", 18, "True", "True");
        sessionRow("numeric(4,4), 16 bit", 19, "-0,1234", "-0.1234");
        sessionRow("numeric(9,6), 32 bit, general", 20, "-12,345678", "-12.345678");
        sessionRow("double, large exponent", 21, "6,02214076E23", "6.02214076E23");
        sessionRow("double, small exponent", 22, "-1,6E-19", "-1.6E-19");
    }
    void pickedValueByType()
    {
        QFETCH(int, column);
        QFETCH(QString, inHungarian);
        QFETCH(QString, inC);
        const QString text = forSession(inHungarian, inC);
        BoxCatcher catcher;
        form_->Memo2->setPlainText(QStringLiteral("x"));
        doubleClickCellThroughWindow(*form_->DBGrid1, 0, column);
        QCOMPARE(form_->Memo2->toPlainText(), QStringLiteral("x\n") + text);
        doubleClickCellThroughWindow(*form_->DBGrid1, 1, column);
        QCOMPARE(form_->Memo2->toPlainText(), QStringLiteral("x\n") + text + QStringLiteral("\n"));
        QVERIFY(catcher.boxes().isEmpty());
    }

    // A dialect-1 database as the users have them: every NUMERIC(15,2)
    // amount is a DOUBLE, and a DATE holds a time of day. The last column is
    // a DOUBLE made text by the embedded engine, which runs in this process
    // and wrote "123,4500000000000" under a Hungarian session.
    void pickedValueFromADialect1Database_data()
    {
        addSessionColumns();
        sessionRow("NUMERIC(15,2) amount", 1, "123,45", "123.45");
        sessionRow("negative NUMERIC(15,2) amount", 2, "-1234567,8", "-1234567.8");
        sessionRow("DATE at midnight", 3, "2024. 02. 29.", "29 Feb 2024");
        sessionRow("DATE with a time", 4, "2024. 02. 29. 8:09:10", "29 Feb 2024 08:09:10");
        sessionRow("FLOAT", 5, "0,200000002980232", "0.200000002980232");
        sessionRow("DOUBLE made text by the engine", 6, "123.4500000000000", "123.4500000000000");
        sessionRow("NULL", 7, "", "");
    }
    void pickedValueFromADialect1Database()
    {
        QFETCH(int, column);
        QFETCH(QString, inHungarian);
        QFETCH(QString, inC);
        testsupport::ScratchDatabase database(1, "WIN1250", kDialect1);
        BoxCatcher catcher;
        std::unique_ptr<TForm1> form = openWindow(database.settings());
        run(*form,
            QStringLiteral("select id, osszeg, keret, datum, rogzitve, suly,"
                           " cast(cast(123.45 as double precision) as varchar(30)) as szoveg,"
                           " cast(null as integer) as semmi"
                           " from amounts order by id"));
        QVERIFY2(catcher.boxes().isEmpty(), qPrintable(catcher.texts().join(u'|')));
        form->Memo2->setPlainText(QStringLiteral("x"));
        doubleClickCellThroughWindow(*form->DBGrid1, 0, column);
        QCOMPARE(form->Memo2->toPlainText(), QStringLiteral("x\n") + forSession(inHungarian, inC));
        QVERIFY(catcher.boxes().isEmpty());
    }

    // A title picks the current cell, not the title, and neither sorts nor resizes.
    void titleDoubleClickPicksTheCurrentCell()
    {
        TDBGrid& grid = *form_->DBGrid1;
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCenter(grid, 0, 2));
        const int width = grid.horizontalHeader()->sectionSize(3);
        form_->Memo2->setPlainText(QStringLiteral("x"));
        doubleClickTitle(grid, 3);
        QCOMPARE(form_->Memo2->toPlainText(), QStringLiteral("x\n123456"));
        QCOMPARE(grid.horizontalHeader()->sectionSize(3), width);
        QCOMPARE(grid.model()->index(0, 0).data().toString(), QStringLiteral("1"));
        QCOMPARE(form_->IBQuery1->recNo(), 0);
    }

    // The indicator column moves only the row.
    void indicatorDoubleClickPicksFromItsRow()
    {
        TDBGrid& grid = *form_->DBGrid1;
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCenter(grid, 1, 15));
        QCOMPARE(form_->IBQuery1->recNo(), 1);
        form_->Memo2->setPlainText(QStringLiteral("x"));
        doubleClickIndicator(grid, 0);
        QCOMPARE(form_->IBQuery1->recNo(), 0);
        QCOMPARE(form_->Memo2->toPlainText(), QStringLiteral("x\nxyz "));
    }

    // Nothing to pick while the result is closed or has no fields: nothing
    // happens and no box comes up, on a cell area or on a title.
    void nothingToPick_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::newRow("before any run") << QString();
        QTest::newRow("after an update") << QStringLiteral("update other set id = 1 where id = 0");
    }
    void nothingToPick()
    {
        QFETCH(QString, statement);
        std::unique_ptr<TForm1> form = openWindow(database_->settings());
        if (!statement.isEmpty())
            run(*form, statement);
        QVERIFY(form->IBQuery1->fields().empty());
        const QString editor = form->Memo2->toPlainText();
        BoxCatcher catcher;
        QTest::mouseDClick(form->DBGrid1->viewport(), Qt::LeftButton, {}, QPoint(30, 30));
        doubleClickTitle(*form->DBGrid1, 0);
        form->DBGrid1DblClick();
        QCOMPARE(form->Memo2->toPlainText(), editor);
        QVERIFY(catcher.boxes().isEmpty());
    }

private:
    std::unique_ptr<testsupport::ScratchDatabase> database_;
    std::unique_ptr<TForm1> form_;
};

LEKERDEZ_SESSION_TEST_MAIN(ValuePickTest)
#include "ValuePickTest.moc"
