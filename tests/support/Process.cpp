/*
 * Runs a child program with its three standard streams tied to files in a temporary directory,
 * then reads the output files back once it has ended. The child's environment is this process's
 * own with the caller's entries laid over it. runChecked builds on runProcess and turns a non-zero
 * exit into an exception.
 */
#include "Process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "TempDir.h"

extern char** environ;

namespace testsupport {
namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The command for an error message.
std::string commandLine(const std::vector<std::string>& argv)
{
    std::string line;
    for (const std::string& arg : argv)
        line += (line.empty() ? "" : " ") + arg;
    return line;
}

// An entry without '=' is its own name, as substr then takes it all.
std::string nameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// This process's environment with the given entries put in.
std::vector<std::string> childEnvironment(const Environment& extra)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string inherited = *entry;
        bool replaced = false;
        // Whole names are compared, so an extra "A=1" drops an inherited "A=2" but keeps "AB=2".
        for (const std::string& e : extra)
            replaced = replaced || nameOf(e) == nameOf(inherited);
        if (!replaced)
            entries.push_back(inherited);
    }
    entries.insert(entries.end(), extra.begin(), extra.end());
    return entries;
}

// The pointers lead into the given strings, which must outlive them and stay unchanged. The
// closing null marks the end of the list for posix_spawnp.
std::vector<char*> pointersTo(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

// Files instead of pipes: the child's output can be large and nothing here
// needs it before the child has ended.
ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& input,
                         const Environment& environment)
{
    TempDir io;
    const std::string in = io.file("in"), out = io.file("out"), err = io.file("err");
    // The temporary stream is closed at the end of this statement, so the input is fully written
    // before the child starts.
    std::ofstream(in, std::ios::binary) << input;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> argStrings = argv;
    std::vector<std::string> envStrings = childEnvironment(environment);
    std::vector<char*> args = pointersTo(argStrings);
    std::vector<char*> env = pointersTo(envStrings);
    pid_t pid = 0;
    // argv must not be empty, as args[0] names the program. The error number is returned, not left
    // in errno.
    const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(failed));

    int status = 0;
    // A signal to this process can interrupt the wait, which is then repeated.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    ProcessResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readFile(out);
    result.err = readFile(err);
    return result;
}

std::string runChecked(const std::vector<std::string>& argv, const std::string& input,
                       const Environment& environment)
{
    ProcessResult result = runProcess(argv, input, environment);
    // A child killed by a signal has -1 here, so it throws too.
    if (result.exitCode != 0)
        throw std::runtime_error(commandLine(argv) + " exited with "
                                 + std::to_string(result.exitCode) + "\n--- stdout\n" + result.out
                                 + "--- stderr\n" + result.err + "--- input\n" + input);
    return result.out;
}

}  // namespace testsupport
