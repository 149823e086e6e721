/*
 * Runs scripts/test-server.sh and reads back the files that tell a server's port, password, data
 * path and Firebird version. PrivateServer starts its server on a folder inside its own TempDir,
 * loads info_ from there, and passes the same folder to each later action. Once stop() has been
 * called, those actions do nothing.
 */
#include "TestServer.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "Process.h"

namespace testsupport {
namespace {

// Throws for an empty file as well as for one that cannot be opened.
std::string firstLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line))
        throw std::runtime_error("cannot read " + path);
    return line;
}

std::string requiredEnv(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        throw std::runtime_error(std::string(name) + " is not set (run the test through ctest)");
    return value;
}

std::vector<std::string> scriptCommand(const std::string& action, const std::string& dir)
{
    return {"bash", requiredEnv("LEKERDEZ_SOURCE_DIR") + "/scripts/test-server.sh", action, dir};
}

}  // namespace

std::string ServerInfo::databaseName(const std::string& fileName) const
{
    // With port 3060 and data path /d, a.fdb becomes localhost/3060:/d/a.fdb.
    return "localhost/" + std::to_string(port) + ":" + dataPath + "/" + fileName;
}

ServerInfo readServerInfo(const std::string& dir)
{
    ServerInfo info;
    info.dir = dir;
    info.port = std::stoi(firstLine(dir + "/port"));
    info.password = firstLine(dir + "/password");
    info.dataPath = firstLine(dir + "/data-path");
    info.firebirdMajor = std::stoi(firstLine(dir + "/firebird-major"));
    info.isqlProgram = dir + "/isql";
    return info;
}

ServerInfo sharedServer() { return readServerInfo(requiredEnv("LEKERDEZ_TEST_SERVER_DIR")); }

std::string uniqueName(const std::string& stem)
{
    // One counter serves every stem: in process 41, "db" and then "log" give db-41-1 and log-41-2.
    static int counter = 0;
    return stem + "-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

PrivateServer::PrivateServer() : dir_(parent_.file("server"))
{
    runChecked(scriptCommand("start", dir_));
    running_ = true;
    info_ = readServerInfo(dir_);
}

PrivateServer::~PrivateServer()
{
    try {
        stop();
    } catch (const std::exception&) {
        // The script already said why on its standard error; nothing else to do.
    }
}

void PrivateServer::halt() { runWhileRunning("halt"); }

void PrivateServer::resume() { runWhileRunning("resume"); }

void PrivateServer::freeze() { runWhileRunning("freeze"); }

void PrivateServer::thaw() { runWhileRunning("thaw"); }

void PrivateServer::runWhileRunning(const std::string& action)
{
    // halt() leaves running_ set, so resume() and the final stop() still reach the script.
    if (running_)
        runChecked(scriptCommand(action, dir_));
}

void PrivateServer::stop()
{
    if (!running_)
        return;
    // Cleared before the script runs, so that after a failed stop the destructor does not try
    // again.
    running_ = false;
    runChecked(scriptCommand("stop", dir_));
}

}  // namespace testsupport
