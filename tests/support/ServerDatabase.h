#pragma once
// A fresh database on a loopback test server, its file removed afterwards.

#include <filesystem>
#include <string>

#include "Isql.h"
#include "TestServer.h"

namespace dbtest {

class ServerDatabase {
public:
    ServerDatabase(const testsupport::ServerInfo& server, int dialect, const std::string& charset,
                   const std::string& setupSql = {})
        : server_(server), file_(testsupport::uniqueName("db") + ".fdb"),
          name_(server.databaseName(file_))
    {
        testsupport::createDatabase(name_, dialect, charset, server_.login());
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
    // Runs sql through isql-fb in a connection of its own; returns its output.
    std::string isql(const std::string& sql) const
    {
        return testsupport::isql(name_, sql, server_.login());
    }

private:
    testsupport::ServerInfo server_;
    std::string file_;
    std::string name_;
};

}  // namespace dbtest
