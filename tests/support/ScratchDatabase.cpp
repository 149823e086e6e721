/*
 * Creates a database file in its own temporary folder and runs isql-fb on it.
 */
#include "ScratchDatabase.h"

#include "Isql.h"

namespace testsupport {

// dir_ is declared before path_, so the folder exists when path_ is built.
ScratchDatabase::ScratchDatabase(int dialect, const std::string& charset,
                                 const std::string& setupSql)
    : path_(dir_.file("scratch.fdb"))
{
    createDatabase(path_, dialect, charset);
    if (!setupSql.empty())
        isql(setupSql + "\ncommit;\n");
}

std::string ScratchDatabase::isql(const std::string& sql, const std::string& charset) const
{
    return testsupport::isql(path_, sql, {}, charset);
}

}  // namespace testsupport
