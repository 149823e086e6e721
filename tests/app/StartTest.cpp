// The program's whole run on a real embedded database: settings, the main
// window, the message loop, and the exit code when the window closes, by the
// user or by a termination signal, with a box up or not.

#include <signal.h>
#include <unistd.h>

#include <functional>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include "BoxCatcher.h"
#include "OnceShown.h"
#include "ScratchDatabase.h"
#include "WindowKit.h"
#include "app/Application.h"
#include "app/Program.h"
#include "app/TerminationSignals.h"
#include "ui/Unit1.h"

using namespace app;
using namespace ui;

namespace {

int runOn(const std::string& database)
{
    return runProgram({QStringLiteral("app_start"), QStringLiteral("--database"),
                       QString::fromStdString(database)},
                      QProcessEnvironment());
}

// What `kill` sends from outside: a signal to the process, not to one thread.
void signalThisProcess(int signal) { ::kill(::getpid(), signal); }

// Sends SIGTERM once, when the first message box is up, and notes what the
// box said. It never closes a box itself: one that the signal leaves up is
// closed after 20 s, so that the test fails rather than hangs.
class SignalAtFirstBox : public QObject {
public:
    SignalAtFirstBox()
    {
        connect(&timer_, &QTimer::timeout, this, &SignalAtFirstBox::poll);
        timer_.start(10);
    }
    QStringList texts;
    bool boxOutlivedSignal = false;

private:
    void poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return;
        if (texts.isEmpty() || box != lastBox_) {
            lastBox_ = box;
            texts << box->text();
            if (texts.size() == 1) {
                signalled_.start();
                signalThisProcess(SIGTERM);
            }
        } else if (signalled_.isValid() && signalled_.elapsed() > 20000) {
            boxOutlivedSignal = true;
            box->reject();
        }
    }

    QTimer timer_;
    QElapsedTimer signalled_;
    QMessageBox* lastBox_ = nullptr;
};

}  // namespace

Q_DECLARE_METATYPE(std::function<void()>)

class StartTest : public QObject {
    Q_OBJECT
private slots:
    void runsUntilClosedAndCommits_data();
    void runsUntilClosedAndCommits();
    void unreachableDatabaseShowsTheBoxThenTheWindow();
    void refusalIsShownInTheBox_data();
    void refusalIsShownInTheBox();
    void signalClosesTheStartUpBoxThenTheWindow();
    void signalClosesABoxThenCommits();
    void signalClosesTheRefusalBox();
};

void StartTest::runsUntilClosedAndCommits_data()
{
    QTest::addColumn<std::function<void()>>("close");
    QTest::newRow("Kilép") << std::function<void()>([] { Form1->Button2->click(); });
    // What the window system sends for the close box.
    QTest::newRow("close box") << std::function<void()>([] { Form1->windowHandle()->close(); });
    // The embedded engine catches these signals and ignores them; the
    // program must end as by the close box.
    QTest::newRow("SIGTERM") << std::function<void()>([] { signalThisProcess(SIGTERM); });
    QTest::newRow("SIGINT") << std::function<void()>([] { signalThisProcess(SIGINT); });
}

void StartTest::runsUntilClosedAndCommits()
{
    QFETCH(std::function<void()>, close);
    testsupport::ScratchDatabase database(1, "NONE", "create table t1 (id integer);");
    BoxCatcher catcher;
    QString editorAtStart;
    OnceShown user([&] {
        editorAtStart = Form1->Memo2->toPlainText();
        Form1->Memo2->setPlainText(QStringLiteral("insert into t1 values (42)"));
        Form1->Button3Click();
        close();
    });

    QCOMPARE(runOn(database.path()), 0);

    QVERIFY2(catcher.boxes().isEmpty(), qPrintable(catcher.texts().join('\n')));
    QCOMPARE(editorAtStart, catalogueText());
    QCOMPARE(Form1, nullptr);
    // Only a closed connection lets another process open the file, and only
    // committed work is there to see.
    QVERIFY(database.isql("select id from t1;").find("42") != std::string::npos);
}

void StartTest::unreachableDatabaseShowsTheBoxThenTheWindow()
{
    BoxCatcher catcher;
    qsizetype boxesBeforeWindow = -1;
    QString editorAtStart = QStringLiteral("not seen");
    OnceShown user([&] {
        boxesBeforeWindow = catcher.boxes().size();
        editorAtStart = Form1->Memo2->toPlainText();
        Form1->Button2Click();
    });

    QCOMPARE(runOn("/nonexistent/folder/x.fdb"), 0);

    QCOMPARE(boxesBeforeWindow, 1);
    QCOMPARE(catcher.boxes().size(), 1);
    const CaughtBox& box = catcher.boxes().constFirst();
    QCOMPARE(box.title, QStringLiteral("app_start"));
    QVERIFY2(box.text.contains(QStringLiteral("/nonexistent/folder/x.fdb")), qPrintable(box.text));
    QCOMPARE(editorAtStart, QString());
    QCOMPARE(Form1, nullptr);
}

void StartTest::refusalIsShownInTheBox_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("text");
    QTest::newRow("unknown option")
        << QStringList{"--bogus"} << "Unknown option 'bogus'.\nTry '--help' for more information.";
    QTest::newRow("password file others can read")
        << QStringList{"--password-file", "@FILE"}
        << "The password file \"@FILE\" can be read by other users (permissions 0644), so it is "
           "refused. Make it private with: chmod 600 \"@FILE\"";
}

// A start from a desktop menu has no terminal: a refusal said only on
// stderr ended the program without a word to the user.
void StartTest::refusalIsShownInTheBox()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, text);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("password"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("secret\n");
    out.close();
    QVERIFY(out.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                               | QFile::ReadOther));
    arguments.replaceInStrings(QStringLiteral("@FILE"), file);
    text.replace(QStringLiteral("@FILE"), file);
    BoxCatcher catcher;

    QCOMPARE(
        runProgram(QStringList{QStringLiteral("app_start")} + arguments, QProcessEnvironment()), 2);

    QCOMPARE(catcher.boxes().size(), 1);
    const CaughtBox& box = catcher.boxes().constFirst();
    QCOMPARE(box.title, QStringLiteral("app_start"));
    QCOMPARE(box.text, text);
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(Form1, nullptr);
}

// A termination signal with the start-up error box up was lost: the box
// stayed, and after OK the program ran on. It must close the box as OK does
// and then the window.
void StartTest::signalClosesTheStartUpBoxThenTheWindow()
{
    SignalAtFirstBox signaller;

    QCOMPARE(runOn("/nonexistent/folder/x.fdb"), 0);

    QCOMPARE(signaller.texts.size(), 1);
    QVERIFY2(signaller.texts.first().contains(QStringLiteral("/nonexistent/folder/x.fdb")),
             qPrintable(signaller.texts.first()));
    QVERIFY(!signaller.boxOutlivedSignal);
    QCOMPARE(Form1, nullptr);
}

// With pending work and a run's error box up, a signal closes the box, then
// the window by its close road, which commits the work.
void StartTest::signalClosesABoxThenCommits()
{
    testsupport::ScratchDatabase database(1, "NONE", "create table t1 (id integer);");
    SignalAtFirstBox signaller;
    OnceShown user([] {
        run(*Form1, QStringLiteral("insert into t1 values (42)"));
        run(*Form1, QStringLiteral("select * from no_such_table"));
    });

    QCOMPARE(runOn(database.path()), 0);

    QCOMPARE(signaller.texts.size(), 1);
    QVERIFY2(signaller.texts.first().contains(QStringLiteral("NO_SUCH_TABLE")),
             qPrintable(signaller.texts.first()));
    QVERIFY(!signaller.boxOutlivedSignal);
    QCOMPARE(Form1, nullptr);
    QVERIFY(database.isql("select id from t1;").find("42") != std::string::npos);
}

// The refusal's box is shown before any window: a signal closes it too, and
// the refusal's exit code stands.
void StartTest::signalClosesTheRefusalBox()
{
    SignalAtFirstBox signaller;

    QCOMPARE(
        runProgram({QStringLiteral("app_start"), QStringLiteral("--bogus")}, QProcessEnvironment()),
        2);

    QCOMPARE(signaller.texts.size(), 1);
    QVERIFY2(signaller.texts.first().startsWith(QStringLiteral("Unknown option 'bogus'")),
             qPrintable(signaller.texts.first()));
    QVERIFY(!signaller.boxOutlivedSignal);
}

int main(int argc, char** argv)
{
    blockTerminationSignals();
    TApplication application(argc, argv);
    StartTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "StartTest.moc"
