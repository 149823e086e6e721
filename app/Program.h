#pragma once
// The program's run from settings to exit code, on an application object
// that already exists (main makes it; tests make their own).

#include <optional>

#include <QProcessEnvironment>
#include <QStringList>

// Answers --help and --version before any window system is reached, so that
// they work where there is no display: prints the text and returns 0. Returns
// nothing for every other command line. Makes and ends its own
// QCoreApplication; call before main's application object exists.
std::optional<int> answerWithoutWindowSystem(int& argc, char** argv);

// Reads the settings (help, version or a mistake end here: 0, or 2 with a
// message on stderr), makes the main window Form1, shows it and runs the
// message loop until it closes. Returns the exit code: 0 after a normal end,
// 1 when the window cannot be made (after the fatal box), 2 for bad settings.
// The window and its database components are destroyed before it returns.
int runProgram(const QStringList& arguments, const QProcessEnvironment& environment);
