#include "Program.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <QApplication>

#include "Application.h"
#include "TerminationSignals.h"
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

}  // namespace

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

int runProgram(const QStringList& arguments, const QProcessEnvironment& environment)
{
    CommandLine commandLine = parseCommandLine(arguments, environment);
    switch (commandLine.action) {
    case CommandLine::Action::Print:
        print(stdout, commandLine.text);
        return 0;
    case CommandLine::Action::Fail:
        printRefusal(commandLine.text);
        showRefusalBox(commandLine.text);
        return 2;
    case CommandLine::Action::Run:
        break;
    }
    return runMainWindow(std::move(commandLine));
}

}  // namespace app
