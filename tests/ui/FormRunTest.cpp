// The run command and the event log (the "Lekérdez" button), the table-list
// button, and when the run's work is committed (checked with isql-fb once
// the window has let go of the database).

#include <QApplication>
#include <QTest>

#include "BoxCatcher.h"
#include "Isql.h"
#include "ScratchDatabase.h"
#include "WindowKit.h"
#include "ui/DBNavigator.h"
#include "ui/Unit1.h"

using namespace ui;

namespace {

const char* const kSetup = "create table t1 (id integer not null primary key, name varchar(400));\n"
                           "insert into t1 values (1, 'egy');\n"
                           "insert into t1 values (2, 'kettő');\n";

// The log: each statement after one empty line.
QString logOf(const QStringList& statements)
{
    QStringList lines;
    for (const QString& statement : statements)
        lines << QString() << statement;
    return lines.join(QLatin1Char('\n'));
}

QStringList firstColumn(TDataSource& source)
{
    while (source.canFetchMore({}))
        source.fetchMore({});
    QStringList values;
    for (int row = 0; row < source.rowCount(); ++row)
        values << source.index(row, 0).data().toString();
    return values;
}

}  // namespace

class FormRunTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        database_ = std::make_unique<testsupport::ScratchDatabase>(1, "NONE", kSetup);
        form_ = openWindow(database_->settings());
    }
    void cleanup()
    {
        form_.reset();
        database_.reset();
    }

    void catalogueQueryRightAfterStart()
    {
        BoxCatcher catcher;
        form_->Button3->click();
        QVERIFY(catcher.boxes().isEmpty());
        QCOMPARE(form_->DataSource1->columnCount(), 1);
        QCOMPARE(form_->DataSource1->headerData(0, Qt::Horizontal).toString(),
                 QStringLiteral("TABLES"));
        const QStringList tables = firstColumn(*form_->DataSource1);
        // Names padded to the engine's identifier length; the system's RDB$
        // tables are left out.
        const auto length = testsupport::identifierLength(testsupport::firebirdMajor());
        QVERIFY(
            tables.contains(QStringLiteral("T1").leftJustified(static_cast<qsizetype>(length))));
        QVERIFY(tables.filter(QStringLiteral("RDB$")).isEmpty());
        QCOMPARE(form_->Memo1->toPlainText(), QLatin1Char('\n') + catalogueText());
        QCOMPARE(linesOf(*form_->Memo1).size(), 4);
        QCOMPARE(form_->Memo2->toPlainText(), catalogueText());
        // A result with rows: first and prior are off on the first row.
        QVERIFY(!form_->DBNavigator2->button(TDBNavigator::Kind::First)->isEnabled());
    }

    void sameStatementTwiceIsLoggedTwice()
    {
        const QString statement = QStringLiteral("select id, name\nfrom t1");
        run(*form_, statement);
        run(*form_, statement);
        QCOMPARE(form_->Memo1->toPlainText(), logOf({statement, statement}));
        QCOMPARE(form_->DataSource1->rowCount(), 2);
    }

    void rejectedStatementLeavesLogAndEditor()
    {
        run(*form_, QStringLiteral("select 1 from rdb$database"));
        const QString log = form_->Memo1->toPlainText();
        BoxCatcher catcher;
        run(*form_, QStringLiteral("select * from nosuchtable"));
        QCOMPARE(
            catcher.texts(),
            QStringList{
                "Dynamic SQL Error\r\nSQL error code = -204\r\nTable unknown\r\nNOSUCHTABLE\r\n"
                "At line 1, column 15."});
        QCOMPARE(form_->Memo1->toPlainText(), log);
        QCOMPARE(form_->Memo2->toPlainText(), QStringLiteral("select * from nosuchtable"));
    }

    // The run before an empty one still gets committed: the run commits
    // before it looks at the text.
    void emptyEditorFailsButCommits_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::newRow("empty") << QString();
        QTest::newRow("blank lines") << QStringLiteral("  \n\t\n ");
    }
    void emptyEditorFailsButCommits()
    {
        QFETCH(QString, editor);
        run(*form_, QStringLiteral("insert into t1 values (3, 'három')"));
        const QString log = form_->Memo1->toPlainText();
        BoxCatcher catcher;
        run(*form_, editor);
        QCOMPARE(catcher.texts(), QStringList{"Empty SQL Statement."});
        QCOMPARE(form_->Memo1->toPlainText(), log);
        form_.reset();
        QVERIFY(database_->isql("select name from t1 where id = 3;").find("három")
                != std::string::npos);
    }

    // An update returns no rows: no message, one empty column, logged; its
    // work is committed by the next run, not before.
    void updateCommittedByTheNextRun()
    {
        BoxCatcher catcher;
        run(*form_, QStringLiteral("update t1 set name = 'updated' where id = 1"));
        QVERIFY(catcher.boxes().isEmpty());
        QCOMPARE(form_->DataSource1->columnCount(), 1);
        QCOMPARE(form_->DataSource1->headerData(0, Qt::Horizontal).toString(), QString());
        QCOMPARE(form_->DataSource1->rowCount(), 0);
        QCOMPARE(form_->Memo1->toPlainText(),
                 logOf({"update t1 set name = 'updated' where id = 1"}));
        run(*form_, QStringLiteral("select 1 from rdb$database"));
        QVERIFY(catcher.boxes().isEmpty());
        form_.reset();
        QVERIFY(database_->isql("select name from t1 where id = 1;").find("updated")
                != std::string::npos);
    }

    // Without a further run or a close, the work is not committed: the
    // checks above see a commit, not an accident of the test.
    void workWithoutANextRunIsNotCommitted()
    {
        run(*form_, QStringLiteral("update t1 set name = 'updated' where id = 1"));
        form_.reset();
        QVERIFY(database_->isql("select name from t1 where id = 1;").find("updated")
                == std::string::npos);
    }

    void parameterMarkerRunsWithNull()
    {
        BoxCatcher catcher;
        run(*form_, QStringLiteral("select id from t1 where name = :name or id = 2"));
        QVERIFY2(catcher.boxes().isEmpty(), qPrintable(catcher.texts().join("|")));
        QCOMPARE(form_->DataSource1->headerData(0, Qt::Horizontal).toString(),
                 QStringLiteral("ID"));
        QCOMPARE(form_->DataSource1->rowCount(), 1);
        QCOMPARE(form_->DataSource1->index(0, 0).data().toString(), QStringLiteral("2"));
    }

    // Regression: a line the editor wraps must reach the server whole. Handed
    // over as display lines, the literal came back with a CR LF at the wrap.
    void wrappedLineReachesTheServerWhole()
    {
        const QString literal = QString(QStringLiteral("ab ")).repeated(110);
        const QString insert = QStringLiteral("insert into t1 values (4, '%1')").arg(literal);
        form_->Memo2->setPlainText(insert);
        QApplication::processEvents();
        QVERIFY(form_->Memo2->rowCount() > 1);
        BoxCatcher catcher;
        form_->Button3->click();
        QVERIFY(catcher.boxes().isEmpty());
        QCOMPARE(form_->Memo1->toPlainText(), logOf({insert}));
        run(*form_, QStringLiteral("select 1 from rdb$database"));
        form_.reset();
        const std::string shown =
            database_->isql("set list on;\nselect name from t1 where id = 4;");
        QVERIFY2(shown.find(literal.toStdString()) != std::string::npos, shown.c_str());
    }

    void tableListButtonLoadsTheCatalogueQuery()
    {
        form_->Memo2->setPlainText(QStringLiteral("select *\nfrom t1"));
        form_->Button1->click();
        form_->Button1->click();
        QCOMPARE(form_->Memo2->toPlainText(), catalogueText());
        QCOMPARE(linesOf(*form_->Memo2).size(), 3);
        QVERIFY(!form_->IBQuery1->active());
        QCOMPARE(form_->Memo1->toPlainText(), QString());
    }

private:
    std::unique_ptr<testsupport::ScratchDatabase> database_;
    std::unique_ptr<TForm1> form_;
};

QTEST_MAIN(FormRunTest)
#include "FormRunTest.moc"
