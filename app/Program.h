#pragma once
// The program's run from the command line to the exit code.

namespace app {

// Everything main does, in its order: caps the allocator's arenas and blocks
// the termination signals before any thread exists, reads the command line,
// ends a run that makes no window, points the embedded engine at its private
// lock folder before the client library is loaded, makes the application
// object and runs the main window. Returns the program's exit code. Call once
// per process, with no application object and the client library not loaded.
int runProgram(int& argc, char** argv);

}  // namespace app
