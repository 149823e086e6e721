// Closing the window: Kilép and the close box both commit the pending work and
// disconnect; a commit that fails keeps the window open.

#include <QApplication>
#include <QTest>
#include <QWindow>

#include "BoxCatcher.h"
#include "ScratchDatabase.h"
#include "ServerDatabase.h"
#include "TestServer.h"
#include "WindowKit.h"
#include "ui/Unit1.h"

using namespace ui;

class FormCloseTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void closingCommitsAndDisconnects_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Kilép") << false;
        QTest::newRow("close box") << true;
    }
    void closingCommitsAndDisconnects()
    {
        QFETCH(bool, closeBox);
        testsupport::ScratchDatabase database(1, "NONE", "create table t1 (id integer);");
        std::unique_ptr<TForm1> form = openWindow(database.settings());
        BoxCatcher catcher;
        run(*form, QStringLiteral("insert into t1 values (42)"));
        if (closeBox)
            form->windowHandle()->close();  // what the window system sends for the close box
        else
            form->Button2->click();
        QVERIFY(catcher.boxes().isEmpty());
        QVERIFY(!form->isVisible());
        QVERIFY(!form->IBDatabase1->connected());
        QVERIFY(!form->IBTransaction1->inTransaction());
        form.reset();
        QVERIFY(database.isql("select id from t1;").find("42") != std::string::npos);
    }

    // The server goes away with work pending: the commit fails, the box says
    // why, and the window stays open so the user can try again.
    void failingCommitKeepsTheWindowOpen()
    {
        testsupport::PrivateServer server;
        const testsupport::ServerDatabase database(server.info(), 1, "NONE",
                                                   "create table t1 (id integer);\ncommit;\n");
        std::unique_ptr<TForm1> form = openWindow(database.settings());
        BoxCatcher catcher;
        run(*form, QStringLiteral("insert into t1 values (7)"));
        QVERIFY(catcher.boxes().isEmpty());
        server.stop();
        form->Button2->click();
        QCOMPARE(catcher.boxes().size(), 1);
        QVERIFY2(catcher.texts().first().startsWith(QStringLiteral("Error ")),
                 qPrintable(catcher.texts().first()));
        QVERIFY(form->isVisible());
    }
};

QTEST_MAIN(FormCloseTest)
#include "FormCloseTest.moc"
