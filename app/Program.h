#pragma once
// The program's run from the command line to the exit code.

#include <QProcessEnvironment>
#include <QStringList>

#include "Settings.h"

namespace app {

// Reads the command line and the environment before any window system is
// reached, and prints help and version on stdout and a refusal on stderr,
// so that they work without a display. Makes and ends its own
// QCoreApplication, named as the program; call before main's application
// object exists.
CommandLine readCommandLine(int& argc, char** argv);

// The exit code of a command line that makes no window: 0 after help or
// version, 2 after a refusal. A refusal is also shown in the error box where
// a window system can be reached, since a start from a desktop menu has no
// terminal; it makes its own application object for that, so call with none.
int endWithoutWindow(const CommandLine& commandLine, int& argc, char** argv);

// Makes the main window Form1 from the settings, shows it and runs the
// message loop until it closes. Returns 0 after a normal end, 1 when the
// window cannot be made (after the fatal box). The settings, password
// included, end here: the connection keeps what it needs. The window and
// its database components are destroyed before it returns. SIGINT and
// SIGTERM close the window by its close road (TTerminationSignals) when
// blockTerminationSignals() ran before any thread was started.
int runMainWindow(CommandLine commandLine);

// The whole run on an application object that already exists (tests make
// their own): the settings from arguments and environment, then help or
// version (0), a refusal on stderr and in the error box (2), or the main
// window (runMainWindow).
int runProgram(const QStringList& arguments, const QProcessEnvironment& environment);

}  // namespace app
