#pragma once
// A database made for one test in a temporary folder that goes with it,
// opened by the embedded engine.

#include <string>

#include "TempDir.h"
#include "db/base/ConnectionSettings.h"

namespace testsupport {

class ScratchDatabase {
public:
    // Creates the database (SQL dialect 1 or 3, default character set
    // charset), then runs setupSql on it with isql-fb and commits.
    ScratchDatabase(int dialect, const std::string& charset, const std::string& setupSql = {});

    const std::string& path() const { return path_; }
    // SYSDBA, no password: the embedded engine checks none.
    db::ConnectionSettings settings() const { return {path_, "SYSDBA", {}, {}}; }
    // Runs sql with isql-fb in its own process and returns what it printed;
    // charset is its -ch option. The embedded engine opens a file for one
    // process at a time, so nothing in the test's own process may hold it.
    std::string isql(const std::string& sql, const std::string& charset = {}) const;

private:
    TempDir dir_;
    std::string path_;
};

}  // namespace testsupport
