#pragma once
// A query on a fresh embedded database, connected as the window connects,
// for the tests of the data-aware controls.

#include <string>

#include "Components.h"
#include "ScratchDatabase.h"
#include "db/components/Procedures.h"

// Rows 1..count of a numbered row source that needs no table:
// "select n from numbers(<count>)" style statements use it as a CTE.
inline std::string numbered(int count)
{
    return "with recursive r (n) as (select 1 from rdb$database union all select n + 1 from r "
           "where n < "
           + std::to_string(count) + ") ";
}

// Rows 1..3600 in V, each with 500 bytes more in PAD: a block of them fills
// several chunks of the cache, so what a block takes hardly depends on where
// the chunks end.
inline std::string wideRows()
{
    return numbered(60)
           + "select a.n + 60 * (b.n - 1) as v, rpad('', 500, '.') as pad from r a, r b order by 1";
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

    // Gives the query a memory budget that holds two blocks of sql's rows
    // and a quarter of a third, with viewBytesPerRow more for each row (what
    // a data source counts for its views), and closes it.
    void budgetForTwoBlocks(const std::string& sql, std::size_t viewBytesPerRow)
    {
        run(sql);
        query.fetchUpTo(1999);
        const std::size_t twoBlocks = query.cacheBytesHeld() + 2000 * viewBytesPerRow;
        query.close();
        query.setRowBudget({twoBlocks + twoBlocks / 4, "a test's limit"});
    }
};
