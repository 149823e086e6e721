// Logging in to the loopback server with the password from the environment
// or from a private password file; a refused login shows the server's
// message in the error box and never the password.

#include <QTest>

#include "OnceShown.h"
#include "ProgramChild.h"
#include "TestServer.h"
#include "WindowKit.h"
#include "ui/Unit1.h"

using namespace ui;

namespace {

const QString kMarker = QStringLiteral("Pw-marker-1848");

// The user in the child that runs the program: notes what the editor holds
// once the window is up, then quits.
void lookThenQuit()
{
    catchBoxes();
    (new OnceShown([] {
        childNotes()["editorAtStart"] = Form1->Memo2->toPlainText();
        Form1->Button2Click();
    }))->setParent(QCoreApplication::instance());
}

}  // namespace

class ServerLoginTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void logsIn_data();
    void logsIn();

private:
    testsupport::ServerInfo server_;
    QString database_;
};

void ServerLoginTest::initTestCase()
{
    server_ = testsupport::sharedServer();
    const std::string name = server_.databaseName(testsupport::uniqueName("app-login") + ".fdb");
    testsupport::createDatabase(name, 1, "NONE", server_.login());
    database_ = QString::fromStdString(name);
}

void ServerLoginTest::logsIn_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<bool>("accepted");

    const QString password = QString::fromStdString(server_.password);
    // test-server.sh keeps the password in a file of mode 0600: a file the
    // program accepts as it is.
    const QString passwordFile = QString::fromStdString(server_.dir + "/password");
    QTest::newRow("password file") << QStringList{"--password-file", passwordFile}
                                   << QStringList{"ISC_PASSWORD=" + kMarker} << true;
    QTest::newRow("ISC_USER and ISC_PASSWORD")
        << QStringList{} << QStringList{"ISC_USER=SYSDBA", "ISC_PASSWORD=" + password} << true;
    QTest::newRow("wrong password")
        << QStringList{} << QStringList{"ISC_PASSWORD=" + kMarker} << false;
    QTest::newRow("unknown user") << QStringList{"--user", "NOBODY"}
                                  << QStringList{"ISC_PASSWORD=" + password} << false;
}

void ServerLoginTest::logsIn()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(bool, accepted);
    QProcessEnvironment env;
    for (const QString& pair : environment)
        env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));

    const ProgramRun run =
        runProgramInChild(QStringList{"--database", database_} + arguments, {}, env);

    QCOMPARE(run.exitCode, 0);
    const QString editorAtStart = run.notes["editorAtStart"].toString(QStringLiteral("not seen"));
    if (accepted) {
        QVERIFY2(run.boxes.isEmpty(), qPrintable(run.boxTexts().join('\n')));
        QCOMPARE(editorAtStart, catalogueText());
        return;
    }
    QCOMPARE(run.boxes.size(), 1);
    const QString text = run.boxes.constFirst().text;
    QVERIFY2(text.contains(QStringLiteral("password")), qPrintable(text));
    QVERIFY(!text.contains(kMarker));
    QVERIFY(!text.contains(QString::fromStdString(server_.password)));
    QCOMPARE(editorAtStart, QString());
}

int main(int argc, char** argv)
{
    if (isProgramChild())
        return runAsProgramChild(argc, argv, lookThenQuit);
    QCoreApplication application(argc, argv);
    ServerLoginTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "ServerLoginTest.moc"
