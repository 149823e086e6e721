#pragma once
// A query on a fresh embedded database, connected as the window connects,
// for the tests of the data-aware controls.

#include <string>

#include "Isql.h"
#include "TempDir.h"
#include "db/IBDatabase.h"
#include "db/IBQuery.h"
#include "db/IBTransaction.h"
#include "db/Procedures.h"

// Rows 1..count of a numbered row source that needs no table:
// "select n from numbers(<count>)" style statements use it as a CTE.
inline std::string numbered(int count)
{
    return "with recursive r (n) as (select 1 from rdb$database union all select n + 1 from r "
           "where n < "
           + std::to_string(count) + ") ";
}

struct QueryFixture {
    testsupport::TempDir dir;
    std::string path = dir.file("test.fdb");
    db::TIBDatabase database;
    db::TIBTransaction transaction;
    db::TIBQuery query;

    // Creates the database (dialect 3, UTF8), runs setupSql with isql-fb
    // before this process opens the file, then connects.
    explicit QueryFixture(const std::string& setupSql = {})
    {
        testsupport::createDatabase(path, 3, "UTF8");
        if (!setupSql.empty())
            testsupport::isql(path, setupSql);
        database.DatabaseName = path;
        database.Params = {"user_name=SYSDBA", "password="};
        transaction.setDefaultDatabase(&database);
        query.setDatabase(&database);
        query.setTransaction(&transaction);
        db::connect(database, transaction);
    }

    void run(const std::string& sql) { db::runStatement(query, transaction, {sql}); }
};
