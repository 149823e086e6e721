// The password never leaves the program: a whole session against the
// loopback server, as the installed program and as this test binary's child
// that reads the boxes and the log, with the server's real
// password given through a private file or ISC_PASSWORD, a login that fails
// (wrong database path) and a password file that others can read. Every
// output is searched for it: standard output and error, the process's
// arguments while it runs, each file written in its working folder and its
// HOME, the error boxes and the log.

#include <signal.h>
#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "OnceShown.h"
#include "ProgramChild.h"
#include "TestServer.h"
#include "ui/Unit1.h"

using namespace ui;

namespace {

enum class Given { File, Environment, OpenFile };

// What a process run left behind, searched for the password.
QStringList placesHolding(const QByteArray& secret, const QByteArray& out, const QByteArray& err,
                          const QList<QByteArray>& cmdlines, const QStringList& folders)
{
    QStringList places;
    if (out.contains(secret))
        places << QStringLiteral("stdout");
    if (err.contains(secret))
        places << QStringLiteral("stderr");
    for (const QByteArray& cmdline : cmdlines)
        if (cmdline.contains(secret))
            places << QStringLiteral("cmdline");
    for (const QString& folder : folders) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.fileName().endsWith(QLatin1String("/password")))
                continue;  // the password file the test itself wrote
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(secret))
                places << file.fileName();
        }
    }
    return places;
}

// The user in the child that runs the program: a statement that runs, one
// the server rejects, then Kilép; notes the log before it goes.
void runTwoThenQuit()
{
    catchBoxes();
    (new OnceShown([] {
        for (const char* statement :
             {"select current_user from rdb$database", "select secret from nowhere"}) {
            Form1->Memo2->setPlainText(QString::fromLatin1(statement));
            Form1->Button3->click();
        }
        childNotes()["log"] = Form1->Memo1->toPlainText();
        Form1->Button2Click();
    }))->setParent(QCoreApplication::instance());
}

bool holdsSocket(qint64 pid)
{
    QDirIterator it(QStringLiteral("/proc/%1/fd").arg(pid), QDir::System | QDir::Files);
    while (it.hasNext())
        if (QFile::symLinkTarget(it.next()).contains(QLatin1String("socket:")))
            return true;
    return false;
}

}  // namespace

class SecretsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void processShowsNoPassword_data() { cases(); }
    void processShowsNoPassword();
    void boxesAndLogShowNoPassword_data() { cases(); }
    void boxesAndLogShowNoPassword();

private:
    void cases();
    // The arguments and environment of a case; writes the password file.
    // False when the file could not be written with its mode.
    bool prepare(const QString& folder, QStringList& arguments, QProcessEnvironment& environment);

    testsupport::ServerInfo server_;
    QString database_;
    QByteArray password_;
};

void SecretsTest::initTestCase()
{
    server_ = testsupport::sharedServer();
    const std::string name = server_.databaseName(testsupport::uniqueName("secrets") + ".fdb");
    testsupport::createDatabase(name, 3, "UTF8", server_.login());
    database_ = QString::fromStdString(name);
    password_ = QByteArray::fromStdString(server_.password);
    QVERIFY(password_.size() >= 16);  // long enough not to turn up by chance
}

void SecretsTest::cases()
{
    QTest::addColumn<int>("given");
    QTest::addColumn<bool>("rightDatabase");
    QTest::addColumn<int>("exitCode");  // -1: stays up until ended
    QTest::newRow("password file") << int(Given::File) << true << -1;
    QTest::newRow("ISC_PASSWORD") << int(Given::Environment) << true << -1;
    QTest::newRow("failed login") << int(Given::Environment) << false << -1;
    QTest::newRow("group-readable file") << int(Given::OpenFile) << true << 2;
}

bool SecretsTest::prepare(const QString& folder, QStringList& arguments,
                          QProcessEnvironment& environment)
{
    QFETCH(int, given);
    QFETCH(bool, rightDatabase);
    const QString name = rightDatabase ? database_ : database_ + QStringLiteral(".absent");
    arguments = QStringList{QStringLiteral("--database"), name, QStringLiteral("--user"),
                            QStringLiteral("SYSDBA")};
    environment.remove(QStringLiteral("ISC_PASSWORD"));
    if (Given(given) == Given::Environment) {
        environment.insert(QStringLiteral("ISC_PASSWORD"), QString::fromLatin1(password_));
        return true;
    }
    const QString file = folder + QStringLiteral("/password");
    arguments << QStringLiteral("--password-file") << file;
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(password_ + '\n') < 0 || !out.flush())
        return false;
    const mode_t mode = Given(given) == Given::File ? 0600 : 0640;
    return ::chmod(QFile::encodeName(file).constData(), mode) == 0;
}

void SecretsTest::processShowsNoPassword()
{
    QFETCH(int, exitCode);
    QTemporaryDir home;
    QTemporaryDir work;
    QStringList arguments;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QVERIFY(prepare(work.path(), arguments, environment));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (exitCode >= 0) {
        // A refusal waits in the error box where there is a display; without
        // one the process prints its message and ends.
        environment.remove(QStringLiteral("DISPLAY"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }

    QProcess program;
    program.setWorkingDirectory(work.path());
    program.setProcessEnvironment(environment);
    program.start(qEnvironmentVariable("LEKERDEZ_BINARY_DIR") + QStringLiteral("/lekerdez"),
                  arguments);
    QVERIFY(program.waitForStarted());
    QList<QByteArray> cmdlines;
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(program.processId()));
    if (cmdline.open(QIODevice::ReadOnly))
        cmdlines << cmdline.readAll();
    if (exitCode < 0) {
        // The login (right or wrong) is under way once a socket is open; the
        // session then idles until told to end.
        for (int i = 0; i < 200 && !holdsSocket(program.processId()); ++i)
            QTest::qWait(50);
        QTest::qWait(1500);
        QFile again(cmdline.fileName());
        QVERIFY(again.open(QIODevice::ReadOnly));
        cmdlines << again.readAll();
        QVERIFY2(program.state() == QProcess::Running, "the session ended by itself");
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        // With a failed login the signal closes its error box first.
        QVERIFY2(program.waitForFinished(10000), "SIGTERM did not end the session");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    } else {
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitCode(), exitCode);
    }
    const QByteArray out = program.readAllStandardOutput();
    const QByteArray err = program.readAllStandardError();
    QVERIFY(!cmdlines.isEmpty());
    const QStringList places =
        placesHolding(password_, out, err, cmdlines, {home.path(), work.path()});
    QVERIFY2(places.isEmpty(), qPrintable(places.join(QStringLiteral(", "))));
}

// The same session in a child of this binary, where the boxes and the log
// can be read (runTwoThenQuit).
void SecretsTest::boxesAndLogShowNoPassword()
{
    QFETCH(int, exitCode);
    QTemporaryDir work;
    QStringList arguments;
    QProcessEnvironment environment;
    QVERIFY(prepare(work.path(), arguments, environment));

    const ProgramRun run = runProgramInChild(arguments, {}, environment);

    QCOMPARE(run.exitCode, exitCode < 0 ? 0 : exitCode);
    if (exitCode < 0)
        QVERIFY2(!run.boxes.isEmpty(), "the rejected statement or the failed login showed no box");
    const QString secret = QString::fromLatin1(password_);
    QVERIFY2(!run.boxTexts().join('\n').contains(secret), qPrintable(run.boxTexts().join('\n')));
    QVERIFY(!run.notes["log"].toString().contains(secret));
}

int main(int argc, char** argv)
{
    if (isProgramChild())
        return runAsProgramChild(argc, argv, runTwoThenQuit);
    QCoreApplication application(argc, argv);
    SecretsTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "SecretsTest.moc"
