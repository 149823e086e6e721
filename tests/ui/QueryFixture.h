#pragma once
// A query on a fresh embedded database, connected as the window connects,
// for the tests of the data-aware controls.

#include <string>

#include "Components.h"
#include "ScratchDatabase.h"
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
    testsupport::ScratchDatabase database;
    testsupport::Components components{database.path()};
    db::TIBQuery& query = components.query;

    // Creates the database (dialect 3, UTF8), runs setupSql with isql-fb
    // before this process opens the file, then connects.
    explicit QueryFixture(const std::string& setupSql = {}) : database(3, "UTF8", setupSql)
    {
        db::connect(components.database, components.transaction);
    }

    void run(const std::string& sql) { db::runStatement(query, components.transaction, {sql}); }
};
