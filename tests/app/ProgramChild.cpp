/*
 * Runs the program in a fresh process and carries what happened there back to the test through a
 * JSON file. The parent passes the file's path and the scenario's name in two environment
 * variables, and the presence of the first makes the same binary act as the child. In the child, a
 * routine run as each widget application object is made sets up the scenario, callbacks at that
 * object's end gather boxes and windows into the globals here, and the file is written once
 * runProgram has returned.
 */
#include "ProgramChild.h"

#include <cstdio>

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtGlobal>

#include "Process.h"
#include "TempDir.h"
#include "app/Program.h"
#include "ui/Unit1.h"

using namespace app;
using namespace ui;

namespace {

// Where the child writes what it noted; set only in the child.
constexpr const char* kNotesFile = "LEKERDEZ_TEST_PROGRAM_NOTES";
constexpr const char* kScenario = "LEKERDEZ_TEST_PROGRAM_SCENARIO";

// Boxes add up over the application objects of one run, while windowsLeftShown is cleared for each
// and so keeps the last one's.
QList<CaughtBox> caught;
QJsonObject notes;
std::function<void()> onEachApplication;
QStringList windowsLeftShown;

// Qt calls it as the application object is destroyed, before its windows go.
void noteWindowsLeftShown()
{
    windowsLeftShown.clear();
    for (const QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible())
            windowsLeftShown << widget->objectName();
}

// Called as each application object is made. Only a widget application can
// show a window or a box.
void setUpScenario()
{
    if (!QCoreApplication::instance()->inherits("QApplication"))
        return;
    // Qt forgets a post routine once it has run it, so each application object needs it added
    // again.
    qAddPostRoutine(noteWindowsLeftShown);
    onEachApplication();
}

// Enums travel as integers that fromJson casts back: QMessageBox::Critical is written as 3. The
// keys must match those read there.
QJsonObject toJson(const QList<CaughtBox>& boxes, const QStringList& windows, bool mainWindowLeft)
{
    QJsonArray array;
    for (const CaughtBox& box : boxes)
        array.append(QJsonObject{{"title", box.title},
                                 {"text", box.text},
                                 {"icon", static_cast<int>(box.icon)},
                                 {"modality", static_cast<int>(box.modality)},
                                 {"buttons", box.buttonCount}});
    return QJsonObject{{"boxes", array},
                       {"windows", QJsonArray::fromStringList(windows)},
                       {"mainWindowLeft", mainWindowLeft},
                       {"notes", notes}};
}

// Missing keys or unreadable JSON give empty values, not an error.
void fromJson(const QByteArray& json, ProgramRun& run)
{
    const QJsonObject all = QJsonDocument::fromJson(json).object();
    for (const QJsonValue& window : all["windows"].toArray())
        run.windowsLeftShown << window.toString();
    run.mainWindowLeft = all["mainWindowLeft"].toBool();
    run.notes = all["notes"].toObject();
    for (const QJsonValue& value : all["boxes"].toArray()) {
        const QJsonObject box = value.toObject();
        run.boxes.append({box["title"].toString(), box["text"].toString(),
                          static_cast<QMessageBox::Icon>(box["icon"].toInt()),
                          static_cast<Qt::WindowModality>(box["modality"].toInt()),
                          box["buttons"].toInt()});
    }
}

}  // namespace

ProgramRun runProgramInChild(const QStringList& arguments, const QString& scenario,
                             const QProcessEnvironment& environment)
{
    testsupport::TempDir dir;
    const std::string notesFile = dir.file("notes.json");
    // The first argument is this test's own path, so its main must test isProgramChild before it
    // starts any tests.
    std::vector<std::string> argv{QCoreApplication::applicationFilePath().toStdString()};
    for (const QString& argument : arguments)
        argv.push_back(argument.toStdString());
    testsupport::Environment childEnvironment;
    for (const QString& entry : environment.toStringList())
        childEnvironment.push_back(entry.toStdString());
    childEnvironment.push_back(std::string(kNotesFile) + "=" + notesFile);
    childEnvironment.push_back(std::string(kScenario) + "=" + scenario.toStdString());
    const testsupport::ProcessResult result = testsupport::runProcess(argv, {}, childEnvironment);
    ProgramRun run;
    run.exitCode = result.exitCode;
    std::fputs(result.err.c_str(), stderr);
    QFile in(QString::fromStdString(notesFile));
    // A child that died before writing its notes leaves no file; the run then holds the exit code
    // alone, with empty boxes and notes.
    if (in.open(QIODevice::ReadOnly))
        fromJson(in.readAll(), run);
    return run;
}

QStringList ProgramRun::boxTexts() const
{
    QStringList texts;
    for (const CaughtBox& box : boxes)
        texts << box.text;
    return texts;
}

bool isProgramChild() { return qEnvironmentVariableIsSet(kNotesFile); }

QString programChildScenario() { return qEnvironmentVariable(kScenario); }

const BoxCatcher* catchBoxes()
{
    auto* catcher = new BoxCatcher;
    catcher->setParent(QCoreApplication::instance());
    // QObject emits destroyed before it deletes its children, so the catcher, a child of the
    // application object, can still be read.
    noteAtEnd([catcher] { caught += catcher->boxes(); });
    return catcher;
}

QJsonObject& childNotes() { return notes; }

void noteAtEnd(std::function<void()> note)
{
    QObject::connect(QCoreApplication::instance(), &QObject::destroyed, std::move(note));
}

int runAsProgramChild(int& argc, char** argv, std::function<void()> onApplication)
{
    const QString notesFile = qEnvironmentVariable(kNotesFile);
    onEachApplication = std::move(onApplication);
    // Has to come before runProgram, because Qt calls such routines while the application object
    // is being constructed.
    qAddPreRoutine(setUpScenario);
    const int exitCode = runProgram(argc, argv);
    const bool mainWindowLeft = Form1 != nullptr;
    QFile out(notesFile);
    // Code 98 replaces even an exit code of 0, so lost notes can't pass for a run that showed no
    // boxes.
    if (!out.open(QIODevice::WriteOnly)
        || out.write(QJsonDocument(toJson(caught, windowsLeftShown, mainWindowLeft)).toJson()) < 0)
        return 98;
    return exitCode;
}
