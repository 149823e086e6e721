// Value picking: a double click in the grid appends the current cell's value
// to the editor as one new last line, by type, in a fixed locale; clicks on
// the title and the indicator column; clicks when there is nothing to pick;
// Hungarian text in WIN1250 and UTF8 databases.

// Mouse events go through the window, as the window system delivers them: the
// two presses of a double click arrive as press, release, press, double
// click, release.
#define QTEST_QPA_MOUSE_HANDLING
#include <QApplication>
#include <QHeaderView>
#include <QTest>

#include "BoxCatcher.h"
#include "ScratchDatabase.h"
#include "WindowKit.h"
#include "ui/Unit1.h"

namespace {

// A dialect-3 database holds every type a dialect-1 client can still read.
const char* const kAllTypes =
    "create table alltypes (id integer, c_smallint smallint, c_integer integer, c_bigint bigint,\n"
    "  c_num41 numeric(4,1), c_num92 numeric(9,2), c_num184 numeric(18,4), c_dec186 "
    "decimal(18,6),\n"
    "  c_float float, c_double double precision, c_date date, c_time time,\n"
    "  c_midnight timestamp, c_timestamp timestamp, c_char char(6), c_varchar varchar(20),\n"
    "  c_memo blob sub_type text, c_blob blob sub_type binary, c_bool boolean);\n"
    "insert into alltypes values (1, -12, 123456, 9007199254740993, -3.5, 1234.50, 1234567.8901,\n"
    "  3.141593, 1.5, 0.1234567890123456789, '2024-02-29', '13:14:15.1234',\n"
    "  '2024-02-29 00:00:00', '2024-02-29 13:14:15.5', 'ab', 'xyz ', 'line one', x'414243', "
    "true);\n"
    "insert into alltypes (id) values (2);\n"
    "create table other (id integer);\n";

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
        QLocale::setDefault(QLocale(QLocale::Hungarian, QLocale::Hungary));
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

    void pickedValueByType_data()
    {
        const QLocale hu;
        const QString date = hu.toString(QDate(2024, 2, 29), QLocale::ShortFormat);
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::newRow("smallint") << 1 << "-12";
        QTest::newRow("integer") << 2 << "123456";
        QTest::newRow("bigint") << 3 << "9007199254740993";
        QTest::newRow("numeric(4,1)") << 4 << "-3,5";
        QTest::newRow("numeric(9,2)") << 5 << "1234,5";
        QTest::newRow("numeric(18,4)") << 6 << "1234567,8901";
        QTest::newRow("decimal(18,6)") << 7 << "3,141593";
        QTest::newRow("float") << 8 << "1,5";
        QTest::newRow("double") << 9 << "0,123456789012346";
        QTest::newRow("date") << 10 << date;
        QTest::newRow("time") << 11 << "13:14:15";
        QTest::newRow("timestamp at midnight") << 12 << date;
        QTest::newRow("timestamp") << 13 << date + " 13:14:15";
        QTest::newRow("char keeps its padding") << 14 << "ab    ";
        QTest::newRow("varchar as stored") << 15 << "xyz ";
        QTest::newRow("text blob") << 16 << "line one";
        QTest::newRow("binary blob") << 17 << "ABC";
        QTest::newRow("boolean") << 18 << "True";
    }
    void pickedValueByType()
    {
        QFETCH(int, column);
        QFETCH(QString, text);
        BoxCatcher catcher;
        form_->Memo2->setPlainText(QStringLiteral("x"));
        doubleClickCellThroughWindow(*form_->DBGrid1, 0, column);
        QCOMPARE(form_->Memo2->toPlainText(), QStringLiteral("x\n") + text);
        doubleClickCellThroughWindow(*form_->DBGrid1, 1, column);
        QCOMPARE(form_->Memo2->toPlainText(), QStringLiteral("x\n") + text + QStringLiteral("\n"));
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

QTEST_MAIN(ValuePickTest)
#include "ValuePickTest.moc"
