#pragma once
// The application object: the title, the last catch for failures that escape
// event handling, and the fatal box for a window that cannot be made.

#include <exception>

#include <QApplication>
#include <QString>

namespace app {

// The title derived from the executable's path: the file name without its
// folder, cut at its first ".", the first character kept and every later one
// lowered ("/opt/QUERY.TOOL.EXE" gives "Query").
QString applicationTitle(const QString& executablePath);

// Names app after its executable (applicationTitle) and gives it the
// program's version.
void nameApplication(QCoreApplication& app);

// Installs Qt's own translation (qtbase, from Qt's translations folder) for
// the session's language, so that Qt's texts (the text boxes' context menu,
// a box's buttons) read as in the session's other programs. A language Qt
// has no translation for, or none installed, keeps Qt's English.
void loadQtTranslation(QCoreApplication& app);

class TApplication : public QApplication {
    Q_OBJECT
public:
    // Settles the C library's locale (settleProcessLocale), sets the title
    // (from the running executable) as the application name: the caption of
    // every error box, and loads Qt's translation (loadQtTranslation). No
    // display name is set: Qt would append it to every window's caption,
    // "Form1" included. Caps Qt's global thread pool at kPoolThreads.
    TApplication(int& argc, char** argv);

    // Qt's painting starts a thread of its global pool per core the first
    // time it paints a large area, each with a stack of 8 MiB that counts
    // whole against an address-space limit: on 15 cores, 120 MiB appeared
    // when the box after the rows' budget was painted. Two keep what the
    // rest of the program may still take the same on every machine.
    static constexpr int kPoolThreads = 2;

    // Handlers catch their own failures through guarded(); a failure that
    // still escapes one is shown in the error box here, and the loop goes on.
    bool notify(QObject* receiver, QEvent* event) override;
};

// The class of an exception as the user reads it, without its namespace
// ("EIBClientError").
QString exceptionClassName(const std::exception& error);

// The box for a failure that stops the program: caption "Application Error",
// the exception's class and message. Also written on stderr. Blocks until
// closed.
void showFatalBox(const std::exception& error);

}  // namespace app
