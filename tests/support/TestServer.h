#pragma once
// The loopback Firebird servers of the test suite: the shared one that the
// CTest fixture starts (its folder in LEKERDEZ_TEST_SERVER_DIR) and private
// ones that a test starts and stops itself, both through
// scripts/test-server.sh.

#include <string>

#include "Isql.h"
#include "TempDir.h"

namespace testsupport {

struct ServerInfo {
    std::string dir;  // the folder given to test-server.sh; dir/data holds its databases
    int port = 0;
    std::string password;     // SYSDBA's
    std::string dataPath;     // dir/data as the server names it
    int firebirdMajor = 0;    // the server's Firebird: 3, 4, ...
    std::string isqlProgram;  // runs isql-fb of the server's own Firebird

    // The name by which a client reaches file fileName of the data folder.
    std::string databaseName(const std::string& fileName) const;
    // SYSDBA with the password, through the server's own isql-fb.
    Login login() const { return Login{"SYSDBA", password, isqlProgram}; }
};

// Reads the files that test-server.sh start wrote.
ServerInfo readServerInfo(const std::string& dir);

// The shared server. Throws std::runtime_error when LEKERDEZ_TEST_SERVER_DIR
// is not set or the server has not written its files.
ServerInfo sharedServer();

// A name unique within the test run, for database files: stem, the process
// id and a counter.
std::string uniqueName(const std::string& stem);

// A server of its own, for a test that stops it midway. Started by the
// constructor; stopped by stop() or the destructor (both wait until it is
// gone). Needs LEKERDEZ_SOURCE_DIR to find the script.
class PrivateServer {
public:
    PrivateServer();
    ~PrivateServer();
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    const ServerInfo& info() const { return info_; }
    void stop();
    // Kills the server as a crash would, keeping its folder and databases.
    void halt();
    // Starts a halted server again on the same folder, port and password.
    void resume();
    // Stops the server's process without ending it: connections stay open
    // and every call waits for an answer, as from a server that hangs.
    void freeze();
    // Lets a frozen server go on.
    void thaw();

private:
    // The script's ACTION on this server's folder; nothing once it is stopped.
    void runWhileRunning(const std::string& action);

    TempDir parent_;
    std::string dir_;
    ServerInfo info_;
    bool running_ = false;
};

}  // namespace testsupport
