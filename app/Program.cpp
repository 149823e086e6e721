#include "Program.h"

#include <cstdio>
#include <memory>

#include <QApplication>

#include "Application.h"
#include "Settings.h"
#include "ui/Unit1.h"

namespace {

void print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// The window, or null after the fatal box. The settings, password included,
// end with this function: the connection keeps what it needs.
std::unique_ptr<TForm1> makeMainWindow(CommandLine commandLine)
{
    try {
        return std::make_unique<TForm1>(commandLine.settings);
    } catch (const std::exception& error) {
        showFatalBox(error);
        return nullptr;
    }
}

}  // namespace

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
    std::unique_ptr<TForm1> window = makeMainWindow(std::move(commandLine));
    if (!window)
        return 1;
    window->show();
    const int exitCode = QApplication::exec();
    window.reset();
    return exitCode;
}
