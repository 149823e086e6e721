#pragma once
// Running a helper program (isql-fb, the test-server script) and collecting
// what it printed.

#include <string>
#include <vector>

namespace testsupport {

struct ProcessResult {
    int exitCode = -1;  // -1 when killed by a signal
    std::string out;
    std::string err;
};

// Runs argv[0] (looked up in PATH) with input on its standard input and
// waits for it. Throws std::runtime_error when it cannot be started.
ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& input = {});

// As runProcess, but throws std::runtime_error carrying the command, its exit
// code and both outputs when the exit code is not 0. Returns standard output.
std::string runChecked(const std::vector<std::string>& argv, const std::string& input = {});

}  // namespace testsupport
