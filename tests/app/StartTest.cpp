// The program's whole run on a real embedded database: settings, the main
// window, the message loop, and the exit code when the window closes, by the
// user or by a termination signal, with a box up or not. Each run is the
// program's own start in a child (ProgramChild.h); the child plays the user
// and notes what the parent checks.

#include <signal.h>
#include <unistd.h>

#include <functional>
#include <map>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include "OnceShown.h"
#include "ProgramChild.h"
#include "ScratchDatabase.h"
#include "WindowKit.h"
#include "ui/Unit1.h"

using namespace ui;

namespace {

ProgramRun runOn(const std::string& database, const QString& scenario)
{
    return runProgramInChild({QStringLiteral("--database"), QString::fromStdString(database)},
                             scenario);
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
        noteAtEnd([this] {
            childNotes()["signalledBoxTexts"] = QJsonArray::fromStringList(texts);
            childNotes()["boxOutlivedSignal"] = boxOutlivedSignal;
        });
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

// The ways a user ends the run, by the name of the test's row.
const std::map<QString, std::function<void()>>& closers()
{
    static const std::map<QString, std::function<void()>> table{
        {QStringLiteral("Kilép"), [] { Form1->Button2->click(); }},
        // What the window system sends for the close box.
        {QStringLiteral("close box"), [] { Form1->windowHandle()->close(); }},
        // The embedded engine catches these signals and ignores them; the
        // program must end as by the close box.
        {QStringLiteral("SIGTERM"), [] { signalThisProcess(SIGTERM); }},
        {QStringLiteral("SIGINT"), [] { signalThisProcess(SIGINT); }},
    };
    return table;
}

// What the child does on the program's application object, by the name the
// test passes; each is set up as the object is made and its objects live as
// its children.
void playScenario(const QString& name)
{
    QObject* application = QCoreApplication::instance();
    if (name.startsWith(QStringLiteral("insert then close:"))) {
        catchBoxes();
        const std::function<void()> close = closers().at(name.section(':', 1));
        (new OnceShown([close] {
            childNotes()["editorAtStart"] = Form1->Memo2->toPlainText();
            Form1->Memo2->setPlainText(QStringLiteral("insert into t1 values (42)"));
            Form1->Button3Click();
            close();
        }))->setParent(application);
    } else if (name == QStringLiteral("look then quit")) {
        const BoxCatcher* catcher = catchBoxes();
        (new OnceShown([catcher] {
            childNotes()["boxesBeforeWindow"] = static_cast<int>(catcher->boxes().size());
            childNotes()["editorAtStart"] = Form1->Memo2->toPlainText();
            Form1->Button2Click();
        }))->setParent(application);
    } else if (name == QStringLiteral("signal at first box")) {
        (new SignalAtFirstBox)->setParent(application);
    } else if (name == QStringLiteral("signal at a run's box")) {
        (new SignalAtFirstBox)->setParent(application);
        (new OnceShown([] {
            run(*Form1, QStringLiteral("insert into t1 values (42)"));
            run(*Form1, QStringLiteral("select * from no_such_table"));
        }))->setParent(application);
    } else {
        catchBoxes();
    }
}

QStringList signalledBoxTexts(const ProgramRun& run)
{
    QStringList texts;
    for (const QJsonValue& text : run.notes["signalledBoxTexts"].toArray())
        texts << text.toString();
    return texts;
}

}  // namespace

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
    QTest::addColumn<QString>("close");
    for (const auto& [name, close] : closers())
        QTest::newRow(qPrintable(name)) << name;
}

void StartTest::runsUntilClosedAndCommits()
{
    QFETCH(QString, close);
    testsupport::ScratchDatabase database(1, "NONE", "create table t1 (id integer);");

    const ProgramRun run = runOn(database.path(), QStringLiteral("insert then close:") + close);

    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.boxes.isEmpty(), qPrintable(run.boxTexts().join('\n')));
    QCOMPARE(run.notes["editorAtStart"].toString(), catalogueText());
    QVERIFY(!run.mainWindowLeft);
    // Only a closed connection lets another process open the file, and only
    // committed work is there to see.
    QVERIFY(database.isql("select id from t1;").find("42") != std::string::npos);
}

void StartTest::unreachableDatabaseShowsTheBoxThenTheWindow()
{
    const ProgramRun run = runOn("/nonexistent/folder/x.fdb", QStringLiteral("look then quit"));

    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.notes["boxesBeforeWindow"].toInt(-1), 1);
    QCOMPARE(run.boxes.size(), 1);
    const CaughtBox& box = run.boxes.constFirst();
    QCOMPARE(box.title, QStringLiteral("app_start"));
    QVERIFY2(box.text.contains(QStringLiteral("/nonexistent/folder/x.fdb")), qPrintable(box.text));
    QCOMPARE(run.notes["editorAtStart"].toString(QStringLiteral("not seen")), QString());
    QVERIFY(!run.mainWindowLeft);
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

    const ProgramRun run = runProgramInChild(arguments);

    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.boxes.size(), 1);
    const CaughtBox& box = run.boxes.constFirst();
    QCOMPARE(box.title, QStringLiteral("app_start"));
    QCOMPARE(box.text, text);
    QCOMPARE(box.icon, QMessageBox::Critical);
    QVERIFY(!run.mainWindowLeft);
}

// A termination signal with the start-up error box up was lost: the box
// stayed, and after OK the program ran on. It must close the box as OK does
// and then the window.
void StartTest::signalClosesTheStartUpBoxThenTheWindow()
{
    const ProgramRun run =
        runOn("/nonexistent/folder/x.fdb", QStringLiteral("signal at first box"));

    QCOMPARE(run.exitCode, 0);
    const QStringList texts = signalledBoxTexts(run);
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts.first().contains(QStringLiteral("/nonexistent/folder/x.fdb")),
             qPrintable(texts.first()));
    QVERIFY(!run.notes["boxOutlivedSignal"].toBool(true));
    QVERIFY(!run.mainWindowLeft);
}

// With pending work and a run's error box up, a signal closes the box, then
// the window by its close road, which commits the work.
void StartTest::signalClosesABoxThenCommits()
{
    testsupport::ScratchDatabase database(1, "NONE", "create table t1 (id integer);");

    const ProgramRun run = runOn(database.path(), QStringLiteral("signal at a run's box"));

    QCOMPARE(run.exitCode, 0);
    const QStringList texts = signalledBoxTexts(run);
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts.first().contains(QStringLiteral("NO_SUCH_TABLE")), qPrintable(texts.first()));
    QVERIFY(!run.notes["boxOutlivedSignal"].toBool(true));
    QVERIFY(!run.mainWindowLeft);
    QVERIFY(database.isql("select id from t1;").find("42") != std::string::npos);
}

// The refusal's box is shown before any window: a signal closes it too, and
// the refusal's exit code stands.
void StartTest::signalClosesTheRefusalBox()
{
    const ProgramRun run =
        runProgramInChild({QStringLiteral("--bogus")}, QStringLiteral("signal at first box"));

    QCOMPARE(run.exitCode, 2);
    const QStringList texts = signalledBoxTexts(run);
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts.first().startsWith(QStringLiteral("Unknown option 'bogus'")),
             qPrintable(texts.first()));
    QVERIFY(!run.notes["boxOutlivedSignal"].toBool(true));
}

int main(int argc, char** argv)
{
    if (isProgramChild())
        return runAsProgramChild(argc, argv, [] { playScenario(programChildScenario()); });
    QCoreApplication application(argc, argv);
    StartTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "StartTest.moc"
