// Bad input at the window: each case ends in a clear error box or in plain
// working order, never in a crash or a hang.

#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include "BoxCatcher.h"
#include "ScratchDatabase.h"
#include "WindowKit.h"
#include "ui/DBGrid.h"
#include "ui/Unit1.h"

using namespace ui;

namespace {

long peakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

QString wideSelect(int columns)
{
    QStringList items;
    for (int i = 0; i < columns; ++i)
        items << QStringLiteral("%1 as c%1").arg(i);
    return QStringLiteral("select ") + items.join(QStringLiteral(", "))
           + QStringLiteral(" from rdb$database");
}

}  // namespace

class BadInputTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    // A statement, then what the box says ("" for none) and, without a box,
    // the grid's column count and the log's growth in lines.
    void statements_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("columns");
        // In lines of 64 bytes, as a pasted script has them (ui_memo runs a
        // MiB on one line).
        const QString line = QString(63, QLatin1Char('x')) + QLatin1Char('\n');
        QTest::newRow("1 MiB statement")
            << QStringLiteral("select 1 from rdb$database /*\n%1*/").arg(line.repeated(16384))
            << QString() << 1;
        QTest::newRow("ends inside a quote")
            << QStringLiteral("select 'abc from rdb$database")
            << QStringLiteral("SQL Parse Error:\r\n\r\nEOF in string detected.") << 0;
        QTest::newRow("ends inside a comment")
            << QStringLiteral("select 1 from rdb$database /* open")
            << QStringLiteral("SQL Parse Error:\r\n\r\nEOF in comment detected.") << 0;
        QTest::newRow("500 columns") << wideSelect(500) << QString() << 500;
    }
    void statements()
    {
        QFETCH(QString, statement);
        QFETCH(QString, box);
        QFETCH(int, columns);
        testsupport::ScratchDatabase database(3, "UTF8");
        std::unique_ptr<TForm1> form = openWindow(database.settings());
        BoxCatcher catcher;
        const QString logBefore = form->Memo1->toPlainText();
        run(*form, statement);
        if (box.isEmpty()) {
            QVERIFY2(catcher.boxes().isEmpty(), qPrintable(catcher.texts().join('\n').left(300)));
            QCOMPARE(form->DBGrid1->model()->columnCount(), columns);
            QVERIFY(form->Memo1->toPlainText().endsWith(statement));
        } else {
            QCOMPARE(catcher.texts(), QStringList{box});
            QCOMPARE(form->Memo1->toPlainText(), logBefore);
            QCOMPARE(form->Memo2->toPlainText(), statement);
        }
        QVERIFY(closedByKilep(*form));
    }

    // NUL bytes in CHAR data and bytes that are not characters of the
    // column's set (0x81 has no place in WIN1250, C3 28 is no UTF-8) show in
    // the grid and reach the editor on a double click, without a box: text
    // ends at a NUL, a byte the set lacks becomes U+FFFD, and OCTETS that are
    // no UTF-8 are read as Latin-1.
    void oddCharData()
    {
        testsupport::ScratchDatabase database(
            1, "NONE",
            "create table odd (n char(4) character set none,\n"
            "  w char(3) character set win1250, o char(4) character set octets);\n"
            "insert into odd values (x'41004200', x'418142', x'41C32800');\n");
        std::unique_ptr<TForm1> form = openWindow(database.settings());
        BoxCatcher catcher;
        run(*form, QStringLiteral("select * from odd"));
        const QStringList expected{QStringLiteral("A"), QStringLiteral("A\uFFFDB"),
                                   QStringLiteral("A\u00C3(")};
        QCOMPARE(form->DBGrid1->model()->columnCount(), expected.size());
        for (int column = 0; column < expected.size(); ++column) {
            QCOMPARE(form->DBGrid1->model()->index(0, column).data().toString(), expected[column]);
            form->Memo2->clear();
            doubleClickCell(*form->DBGrid1, 0, column);
            QCOMPARE(form->Memo2->toPlainText(), expected[column]);
        }
        QVERIFY2(catcher.boxes().isEmpty(), qPrintable(catcher.texts().join('\n')));
        QVERIFY(closedByKilep(*form));
    }

    // A double click on a 50 MiB text blob (in lines of 16 bytes) reads it
    // whole into the editor; what it costs is printed (lekerdez-bench holds
    // the figures and their targets).
    void fiftyMiBBlob()
    {
        testsupport::ScratchDatabase database(3, "UTF8", kFiftyMiBBlob);
        std::unique_ptr<TForm1> form = openWindow(database.settings());
        BoxCatcher catcher;
        run(*form, QStringLiteral("select id, memo from big"));
        form->Memo2->clear();
        const long before = peakResidentKiB();
        QElapsedTimer clock;
        clock.start();
        doubleClickCell(*form->DBGrid1, 0, 1);
        const qint64 elapsed = clock.elapsed();
        const qsizetype length = form->Memo2->toPlainText().size();
        qInfo("50 MiB blob picked in %lld ms; peak resident memory %ld MiB -> %ld MiB", elapsed,
              before / 1024, peakResidentKiB() / 1024);
        QVERIFY2(catcher.boxes().isEmpty(), qPrintable(catcher.texts().join('\n')));
        QVERIFY2(length >= qsizetype(25600) * 2048 - 1, qPrintable(QString::number(length)));
        QVERIFY(closedByKilep(*form));
    }
};

QTEST_MAIN(BadInputTest)
#include "BadInputTest.moc"
