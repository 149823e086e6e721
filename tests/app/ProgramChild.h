#pragma once
// The program's whole start, as main runs it, in a child: this test binary
// started again with the program's command line. Only a fresh process can
// take every step of the start in its order (allocator arenas and signals
// before any thread, the lock folder before the client library, then the
// application object), which a test process that has its own application
// object cannot.

#include <functional>

#include <QJsonObject>
#include <QList>
#include <QProcessEnvironment>
#include <QStringList>

#include "BoxCatcher.h"

struct ProgramRun {
    int exitCode = -1;  // -1 when killed by a signal
    QList<CaughtBox> boxes;
    // The names of the windows still shown as the last application object
    // went away.
    QStringList windowsLeftShown;
    bool mainWindowLeft = false;  // Form1 still there after the run
    QJsonObject notes;            // what the child's scenario noted

    QStringList boxTexts() const;
};

// Runs this binary as the program with arguments after the program's name,
// the environment entries on top of this process's own, and waits for it.
// The child plays the scenario of that name (runAsProgramChild); what it
// wrote on its standard error goes to this process's, to read beside a
// failed check.
ProgramRun runProgramInChild(const QStringList& arguments, const QString& scenario = {},
                             const QProcessEnvironment& environment = {});

// True in the child that runProgramInChild started.
bool isProgramChild();

// The name of the scenario the parent asked the child to play.
QString programChildScenario();

// Notes every message box shown on the current application object and
// closes it as by its OK button; the boxes reach the parent's run.boxes.
// Returns the catcher, which lives as long as the application object.
const BoxCatcher* catchBoxes();

// Where a scenario in the child notes what the parent checks; the notes are
// taken as the application object goes, and after the run.
QJsonObject& childNotes();

// Calls note as the current application object goes, while its windows and
// the scenario's objects still exist.
void noteAtEnd(std::function<void()> note);

// The child's main: runProgram, with onApplication called as each widget
// application object is made (to set up the scenario's objects as its
// children), then what was noted written where the parent reads it.
int runAsProgramChild(
    int& argc, char** argv, std::function<void()> onApplication = [] { catchBoxes(); });
