/*
 * Fixes the order of start-up: process-wide settings first, then the command line, then the
 * window.
 */
#include "Application.h"
#include "EmbeddedLockFolder.h"
#include "Program.h"
#include "TerminationSignals.h"
#include "db/MemoryBudget.h"

int main(int argc, char** argv)
{
    db::capAllocatorArenas();
    app::blockTerminationSignals();
    app::CommandLine commandLine = app::readCommandLine(argc, argv);
    if (commandLine.action != app::CommandLine::Action::Run)
        return app::endWithoutWindow(commandLine, argc, argv);
    // Changes the environment, so it precedes the application object, which may start threads.
    app::usePrivateLockFolderIfNeeded();
    app::TApplication application(argc, argv);
    return app::runMainWindow(std::move(commandLine));
}
