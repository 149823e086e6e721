#include "Application.h"
#include "EmbeddedLockFolder.h"
#include "Program.h"
#include "TerminationSignals.h"

int main(int argc, char** argv)
{
    blockTerminationSignals();
    CommandLine commandLine = readCommandLine(argc, argv);
    if (commandLine.action != CommandLine::Action::Run)
        return endWithoutWindow(commandLine, argc, argv);
    usePrivateLockFolderIfNeeded();
    TApplication application(argc, argv);
    return runMainWindow(std::move(commandLine));
}
