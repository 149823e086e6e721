#pragma once
// A database made for one test on a loopback test server; its file is
// removed afterwards.

#include <filesystem>
#include <string>

#include "Isql.h"
#include "TestServer.h"
#include "db/base/ConnectionSettings.h"

namespace testsupport {

class ServerDatabase {
public:
    // Creates the database (SQL dialect 1 or 3, default character set
    // charset), then runs setupSql on it with isql-fb.
    ServerDatabase(const ServerInfo& server, int dialect, const std::string& charset,
                   const std::string& setupSql = {})
        : server_(server), file_(uniqueName("db") + ".fdb"), name_(server.databaseName(file_))
    {
        createDatabase(name_, dialect, charset, server_.login());
        if (!setupSql.empty())
            isql(setupSql);
    }
    ~ServerDatabase()
    {
        std::error_code ignored;
        std::filesystem::remove(server_.dir + "/data/" + file_, ignored);
    }
    ServerDatabase(const ServerDatabase&) = delete;
    ServerDatabase& operator=(const ServerDatabase&) = delete;

    const std::string& name() const { return name_; }
    const std::string& password() const { return server_.password; }
    // SYSDBA with the server's password.
    db::ConnectionSettings settings() const { return {name_, "SYSDBA", server_.password, {}}; }
    // Runs sql through isql-fb in a connection of its own; returns its output.
    std::string isql(const std::string& sql) const
    {
        return testsupport::isql(name_, sql, server_.login());
    }

private:
    ServerInfo server_;
    std::string file_;
    std::string name_;
};

}  // namespace testsupport
