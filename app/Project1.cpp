#include "Application.h"
#include "EmbeddedLockFolder.h"
#include "Program.h"
#include "TerminationSignals.h"
#include "db/MemoryBudget.h"

int main(int argc, char** argv)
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
