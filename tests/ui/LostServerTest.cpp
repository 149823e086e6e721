// The window when its server dies mid-session, and when the server refuses
// every commit: each action that needs the server shows the client library's
// message, nothing hangs, the second Kilép always ends the program, the
// notice says no more than is known about the pending work, and the runs
// work again once the server is back.

#include <QApplication>
#include <QHeaderView>
#include <QTest>

#include "BoxCatcher.h"
#include "RefusingCommit.h"
#include "ScratchDatabase.h"
#include "ServerDatabase.h"
#include "TestServer.h"
#include "WindowKit.h"
#include "db/client/ClientLibrary.h"
#include "ui/DBGrid.h"
#include "ui/Unit1.h"

using namespace ui;

namespace {

const QString kNotice =
    QStringLiteral("The pending work could not be committed and was rolled back: ");
const QString kInDoubt = QStringLiteral(
    "The connection to the database was lost, so whether the pending work was committed is "
    "not known; the server's log or a new query will tell: ");
const QString kLetGo =
    QStringLiteral("The pending work could not be committed, and rolling it back failed too: ");

// 2000 rows of 2000 bytes: far more than the client library buffers, so an
// open query still has rows to fetch when the server goes.
const char* const kSetup =
    "create table t (id integer, filler varchar(2000), memo blob sub_type text);\n"
    "commit;\n"
    "set term ^ ;\n"
    "execute block as declare i integer = 0; begin\n"
    "  while (i < 2000) do begin\n"
    "    insert into t values (:i, rpad('', 2000, 'x'), 'note ' || :i); i = i + 1;\n"
    "  end\n"
    "end ^\n"
    "set term ; ^\n"
    "commit;\n";

bool isLostConnection(const QString& text)
{
    // Firebird 4's client library adds the call that failed.
    return text == QStringLiteral("Error reading data from the connection.")
           || text.startsWith(QStringLiteral("Error reading data from the connection.\r\n"))
           || text == QStringLiteral("Error writing data to the connection.")
           || text == QStringLiteral("Error writing data to the connection.\r\nsend_packet/send.");
}

// What the box said, in the table's words.
QString kindOf(const QList<CaughtBox>& boxes)
{
    if (boxes.isEmpty())
        return QStringLiteral("none");
    if (boxes.size() > 1)
        return QStringLiteral("several");
    const QString& text = boxes.first().text;
    if (isLostConnection(text))
        return QStringLiteral("lost");
    // The commit's answer was lost: that it was rolled back would be a guess.
    if (text.startsWith(kInDoubt) && isLostConnection(text.mid(kInDoubt.size())))
        return QStringLiteral("notice");
    return QStringLiteral("other: ") + text;
}

// Does what the table names; false for a name it does not know.
bool act(TForm1& form, const QString& action)
{
    if (action == QStringLiteral("run"))
        run(form, QStringLiteral("select * from t"));
    else if (action == QStringLiteral("end"))
        QTest::keyClick(form.DBGrid1, Qt::Key_End, Qt::ControlModifier);
    else if (action == QStringLiteral("pick memo"))
        doubleClickCell(*form.DBGrid1, 0, 2);
    else if (action == QStringLiteral("Kilép"))
        form.Button2->click();
    else
        return false;
    return true;
}

}  // namespace

class LostServerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    // before: what ran while the server was up; then each action in turn,
    // and what the box said after it ("none", "lost", "notice").
    void eachActionReportsAndTheProgramCanEnd_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("after connect")
            << QString() << QStringList{"run", "Kilép"} << QStringList{"lost", "notice"};
        QTest::newRow("rows still to fetch")
            << QStringLiteral("select * from t") << QStringList{"end", "pick memo", "run", "Kilép"}
            << QStringList{"lost", "lost", "lost", "notice"};
        QTest::newRow("update pending")
            << QStringLiteral("update t set id = id + 10000") << QStringList{"Kilép", "Kilép"}
            << QStringList{"lost", "notice"};
    }
    void eachActionReportsAndTheProgramCanEnd()
    {
        QFETCH(QString, before);
        QFETCH(QStringList, actions);
        QFETCH(QStringList, boxes);
        testsupport::PrivateServer server;
        const testsupport::ServerDatabase database(server.info(), 3, "UTF8", kSetup);
        std::unique_ptr<TForm1> form = openWindow(database.settings());
        BoxCatcher catcher;
        if (!before.isEmpty())
            run(*form, before);
        QVERIFY(catcher.boxes().isEmpty());
        server.halt();

        for (int i = 0; i < actions.size(); ++i) {
            QVERIFY2(form->isVisible(), qPrintable(QStringLiteral("closed before ") + actions[i]));
            const qsizetype seen = catcher.boxes().size();
            QVERIFY2(act(*form, actions[i]), qPrintable(QStringLiteral("unknown ") + actions[i]));
            QCOMPARE(kindOf(catcher.boxes().mid(seen)), boxes[i]);
        }
        QVERIFY(!form->isVisible());
        form.reset();

        server.resume();
        const std::string rows =
            database.isql("select 'rows ' || count(*) || ' top ' || max(id) from t;");
        QVERIFY2(rows.find("rows 2000 top 1999") != std::string::npos, rows.c_str());
    }

    // Only the run that released the lost connection connected again; while
    // the server stayed down, every later run said "Cannot perform operation
    // -- DB is not open" until the program was restarted.
    void everyRunConnectsAgainUntilTheServerIsBack()
    {
        testsupport::PrivateServer server;
        const testsupport::ServerDatabase database(server.info(), 3, "UTF8", kSetup);
        std::unique_ptr<TForm1> form = openWindow(database.settings());
        BoxCatcher catcher;
        server.halt();
        run(*form, QStringLiteral("select * from t"));
        run(*form, QStringLiteral("select * from t"));
        QCOMPARE(catcher.boxes().size(), 2);
        QVERIFY2(catcher.texts().last().startsWith(kInDoubt), qPrintable(catcher.texts().last()));

        for (int down = 1; down <= 2; ++down) {
            run(*form, QStringLiteral("select * from t"));
            QCOMPARE(catcher.boxes().size(), 2 + down);
            QVERIFY2(catcher.texts().last().startsWith(
                         QStringLiteral("Unable to complete network request")),
                     qPrintable(catcher.texts().last()));
        }
        server.resume();
        run(*form, QStringLiteral("select * from t order by id"));
        QCOMPARE(catcher.boxes().size(), 4);
        QCOMPARE(form->DBGrid1->model()->index(0, 0).data().toString(), QStringLiteral("0"));
        QVERIFY(closedByKilep(*form));
    }

    // A commit trigger refuses while the flag table holds a row: the first
    // Kilép shows the refusal and keeps the window, the second gives up the
    // work, says so and closes.
    void commitRefusedForGoodClosesOnTheSecondKilep()
    {
        testsupport::ScratchDatabase database(3, "UTF8", testsupport::kRefusingCommitSetup);
        std::unique_ptr<TForm1> form = openWindow(database.settings());
        BoxCatcher catcher;
        run(*form, QString::fromUtf8(testsupport::kRefusedWork));
        QVERIFY(catcher.boxes().isEmpty());

        form->Button2->click();
        QCOMPARE(catcher.boxes().size(), 1);
        QVERIFY2(catcher.texts().last().contains(QString::fromUtf8(testsupport::kRefusal)),
                 qPrintable(catcher.texts().last()));
        QVERIFY(form->isVisible());

        form->Button2->click();
        QCOMPARE(catcher.boxes().size(), 2);
        QVERIFY2(catcher.texts().last().startsWith(kNotice + QStringLiteral("exception ")),
                 qPrintable(catcher.texts().last()));
        QVERIFY(!form->isVisible());
        form.reset();
        QVERIFY(database.isql("select 'rows ' || count(*) from t;").find("rows 0")
                != std::string::npos);
    }

    // When the rollback of the given-up work failed too, every Kilép failed
    // the same way and the window could not be closed at all. The
    // transaction here is ended beneath the window, so that the library
    // refuses its commit and its rollback alike.
    void rollbackRefusedTooStillCloses()
    {
        testsupport::ScratchDatabase database(3, "UTF8", testsupport::kRefusingCommitSetup);
        std::unique_ptr<TForm1> form = openWindow(database.settings());
        BoxCatcher catcher;
        run(*form, QString::fromUtf8(testsupport::kRefusedWork));
        isc_tr_handle beneath = form->IBTransaction1->handle();
        ISC_STATUS_ARRAY status{};
        db::ClientLibrary::api().rollback_transaction(status, &beneath);
        QCOMPARE(status[1], ISC_STATUS{0});

        form->Button2->click();
        QCOMPARE(catcher.boxes().size(), 1);
        QVERIFY(form->isVisible());
        form->Button2->click();
        QCOMPARE(catcher.boxes().size(), 2);
        QVERIFY2(catcher.texts().last().startsWith(kLetGo), qPrintable(catcher.texts().last()));
        QVERIFY(!form->isVisible());
        QVERIFY(!form->IBDatabase1->connected());
        form.reset();
        QVERIFY(database.isql("select 'rows ' || count(*) from t;").find("rows 0")
                != std::string::npos);
    }
};

QTEST_MAIN(LostServerTest)
#include "LostServerTest.moc"
