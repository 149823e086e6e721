#include "Program.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <QApplication>

#include "Application.h"
#include "EmbeddedLockFolder.h"
#include "Settings.h"
#include "TerminationSignals.h"
#include "db/process/MemoryBudget.h"
#include "ui/ErrorBox.h"
#include "ui/Unit1.h"

namespace app {

namespace {

void print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

void printRefusal(const QString& message)
{
    print(stderr, QStringLiteral("%1: %2\n").arg(QCoreApplication::applicationName(), message));
}

// Qt reports a window system it cannot reach as a fatal message and then
// aborts. While the application object for a refusal's box is made, that
// ends the program with the refusal's code instead, and Qt's complaints
// about the display stay out of the refusal's message.
void endQuietlyWithoutWindowSystem(QtMsgType type, const QMessageLogContext&, const QString&)
{
    if (type == QtFatalMsg)
        std::_Exit(2);
}

// A termination signal closes the refusal's box as its OK button does.
void showRefusalBox(const QString& message)
{
    const TTerminationSignals termination;
    ui::showErrorBox(message);
}

// Reads the command line and the environment before any window system is
// reached, and prints help and version on stdout and a refusal on stderr,
// so that they work without a display. Makes and ends its own
// QCoreApplication, named as the program; call before main's application
// object exists.
CommandLine readCommandLine(int& argc, char** argv)
{
    QCoreApplication core(argc, argv);
    nameApplication(core);
    CommandLine commandLine =
        parseCommandLine(QCoreApplication::arguments(), QProcessEnvironment::systemEnvironment());
    if (commandLine.action == CommandLine::Action::Print)
        print(stdout, commandLine.text);
    else if (commandLine.action == CommandLine::Action::Fail)
        printRefusal(commandLine.text);
    return commandLine;
}

// The exit code of a command line that makes no window: 0 after help or
// version, 2 after a refusal. A refusal is also shown in the error box where
// a window system can be reached, since a start from a desktop menu has no
// terminal; it makes its own application object for that, so call with none.
int endWithoutWindow(const CommandLine& commandLine, int& argc, char** argv)
{
    if (commandLine.action != CommandLine::Action::Fail)
        return 0;
    const QtMessageHandler previous = qInstallMessageHandler(endQuietlyWithoutWindowSystem);
    TApplication application(argc, argv);
    qInstallMessageHandler(previous);
    showRefusalBox(commandLine.text);
    return 2;
}

// Makes the main window Form1 from the settings, shows it and runs the
// message loop until it closes. Returns 0 after a normal end, 1 when the
// window cannot be made (after the fatal box). The settings, password
// included, end here: the connection keeps what it needs. The window and
// its database components are destroyed before it returns. SIGINT and
// SIGTERM close the window by its close road (TTerminationSignals) when
// blockTerminationSignals() ran before any thread was started.
// The termination signals are answered from before the window is made until
// it is destroyed, so that a box shown meanwhile, or a close that hangs, can
// be ended too.
int runMainWindow(CommandLine commandLine)
{
    std::unique_ptr<TTerminationSignals> termination;
    std::unique_ptr<ui::TForm1> window;
    try {
        termination = std::make_unique<TTerminationSignals>();
        window = std::make_unique<ui::TForm1>(commandLine.settings);
    } catch (const std::exception& error) {
        showFatalBox(error);
        return 1;
    }
    termination->watch(window.get());
    window->show();
    const int exitCode = QApplication::exec();
    window.reset();
    termination.reset();
    return exitCode;
}

}  // namespace

int runProgram(int& argc, char** argv)
{
    db::capAllocatorArenas();
    blockTerminationSignals();
    CommandLine commandLine = readCommandLine(argc, argv);
    if (commandLine.action != CommandLine::Action::Run)
        return endWithoutWindow(commandLine, argc, argv);
    usePrivateLockFolderIfNeeded();
    TApplication application(argc, argv);
    return runMainWindow(std::move(commandLine));
}

}  // namespace app
