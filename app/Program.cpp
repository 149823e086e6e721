#include "Program.h"

#include <cstdio>
#include <memory>

#include <QApplication>

#include "Application.h"
#include "Settings.h"
#include "TerminationSignals.h"
#include "ui/Unit1.h"

namespace {

void print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// Makes the main window and hands it the termination signals, shows it and
// runs the message loop. The settings, password included, end with this
// function: the connection keeps what it needs.
int runMainWindow(CommandLine commandLine)
{
    std::unique_ptr<TForm1> window;
    std::unique_ptr<TTerminationSignals> termination;
    try {
        window = std::make_unique<TForm1>(commandLine.settings);
        termination = std::make_unique<TTerminationSignals>(window.get());
    } catch (const std::exception& error) {
        showFatalBox(error);
        return 1;
    }
    window->show();
    const int exitCode = QApplication::exec();
    termination.reset();
    window.reset();
    return exitCode;
}

}  // namespace

std::optional<int> answerWithoutWindowSystem(int& argc, char** argv)
{
    QCoreApplication core(argc, argv);
    nameApplication(core);
    const std::optional<QString> text = helpOrVersionText(QCoreApplication::arguments());
    if (!text)
        return std::nullopt;
    print(stdout, *text);
    return 0;
}

int runProgram(const QStringList& arguments, const QProcessEnvironment& environment)
{
    CommandLine commandLine = parseCommandLine(arguments, environment);
    switch (commandLine.action) {
    case CommandLine::Action::Print:
        print(stdout, commandLine.text);
        return 0;
    case CommandLine::Action::Fail:
        print(stderr, commandLine.text);
        return 2;
    case CommandLine::Action::Run:
        break;
    }
    return runMainWindow(std::move(commandLine));
}
