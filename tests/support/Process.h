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

// "NAME=value" entries that a child gets in its environment on top of this
// process's own, replacing a variable of the same name.
using Environment = std::vector<std::string>;

// Runs argv[0] (looked up in PATH) with input on its standard input and
// waits for it. Throws std::runtime_error when it cannot be started.
ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& input = {},
                         const Environment& environment = {});

// As runProcess, but throws std::runtime_error carrying the command, its exit
// code and both outputs when the exit code is not 0. Returns standard output.
std::string runChecked(const std::vector<std::string>& argv, const std::string& input = {},
                       const Environment& environment = {});

}  // namespace testsupport
