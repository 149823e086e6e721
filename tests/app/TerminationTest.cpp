// The program as a process ended by SIGTERM from outside, as a desktop
// session or `kill` ends it: with its start-up error box up, and with a close
// that hangs on a server that no longer answers.

#include <signal.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include "ServerDatabase.h"
#include "TestServer.h"

namespace {

// The program on the offscreen platform; ISC_PASSWORD as given.
void start(QProcess& program, const QStringList& arguments, const QString& password = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.remove(QStringLiteral("ISC_PASSWORD"));
    if (!password.isEmpty())
        environment.insert(QStringLiteral("ISC_PASSWORD"), password);
    program.setProcessEnvironment(environment);
    program.start(qEnvironmentVariable("LEKERDEZ_BINARY_DIR") + QStringLiteral("/lekerdez"),
                  arguments);
}

// True once the process blocks SIGTERM: from then on it reads the signal
// itself instead of dying of it.
bool blocksSigterm(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const QRegularExpressionMatch blocked =
        QRegularExpression(QStringLiteral("SigBlk:\\s*([0-9a-f]+)"))
            .match(QString::fromLatin1(status.readAll()));
    return blocked.hasMatch()
           && (blocked.captured(1).toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
}

// True once the process holds an attachment with a live transaction on
// database.
bool inTransaction(const testsupport::ServerDatabase& database, qint64 pid)
{
    const std::string out =
        database.isql("select 'live: ' || count(*) from mon$transactions t join mon$attachments a\n"
                      "  on a.mon$attachment_id = t.mon$attachment_id where a.mon$remote_pid = "
                      + std::to_string(pid) + ";");
    return out.find("live: 1") != std::string::npos;
}

void terminate(const QProcess& program)
{
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
}

}  // namespace

class TerminationTest : public QObject {
    Q_OBJECT
private slots:
    void signalClosesTheStartUpBox();
    void secondSignalEndsAHangingClose();
};

// With the error box for a database that does not exist up, SIGTERM closes
// the box as OK does and the program ends by its close road.
void TerminationTest::signalClosesTheStartUpBox()
{
    QProcess program;
    start(program, {QStringLiteral("--database"), QStringLiteral("/nonexistent/folder/x.fdb")});
    QVERIFY(program.waitForStarted());
    for (int i = 0; i < 200 && !blocksSigterm(program.processId()); ++i)
        QTest::qWait(50);
    // The failed attach of the embedded engine and the box take well under this.
    QTest::qWait(2000);
    QVERIFY2(program.state() == QProcess::Running, "the program ended by itself");

    terminate(program);

    QVERIFY2(program.waitForFinished(10000), "SIGTERM did not end the program");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

// A close whose commit waits for a server that never answers: the first
// signal's close hangs, and a second signal ends the program at once, with
// no commit confirmed.
void TerminationTest::secondSignalEndsAHangingClose()
{
    testsupport::PrivateServer server;
    const testsupport::ServerDatabase database(server.info(), 1, "NONE");
    QProcess program;
    start(program,
          {QStringLiteral("--database"), QString::fromStdString(database.name()),
           QStringLiteral("--user"), QStringLiteral("SYSDBA")},
          QString::fromStdString(database.password()));
    QVERIFY(program.waitForStarted());
    bool ready = false;
    for (int i = 0; i < 60 && !ready; ++i) {
        ready = inTransaction(database, program.processId());
        if (!ready)
            QTest::qWait(250);
    }
    QVERIFY2(ready, "the program did not connect");
    server.freeze();

    terminate(program);
    QVERIFY2(!program.waitForFinished(2000), "the close did not wait for the server");
    terminate(program);
    const bool ended = program.waitForFinished(10000);
    server.thaw();

    QVERIFY2(ended, "the second SIGTERM did not end the program");
    QCOMPARE(program.exitStatus(), QProcess::CrashExit);
    QCOMPARE(program.exitCode(), SIGTERM);
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(err.contains(QStringLiteral("not confirmed as committed")), qPrintable(err));
}

QTEST_GUILESS_MAIN(TerminationTest)
#include "TerminationTest.moc"
