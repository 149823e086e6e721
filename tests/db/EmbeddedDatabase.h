#pragma once
// A fresh embedded database in a temporary folder, removed after the test.

#include <string>

#include "Isql.h"
#include "TempDir.h"

namespace dbtest {

class EmbeddedDatabase {
public:
    explicit EmbeddedDatabase(int dialect = 1, const std::string& charset = "WIN1250",
                              const std::string& setupSql = {})
        : path_(dir_.file("test.fdb"))
    {
        testsupport::createDatabase(path_, dialect, charset);
        if (!setupSql.empty())
            isql(setupSql);
    }

    const std::string& path() const { return path_; }
    // Runs sql through isql-fb in a connection of its own; returns its output.
    std::string isql(const std::string& sql, const std::string& charset = {}) const
    {
        return testsupport::isql(path_, sql, {}, charset);
    }

private:
    testsupport::TempDir dir_;
    std::string path_;
};

}  // namespace dbtest
