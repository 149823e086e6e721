#pragma once
// The three database components wired as the window wires them, on a
// database of the test's choosing.

#include <string>

#include "db/IBDatabase.h"
#include "db/IBQuery.h"
#include "db/IBTransaction.h"

namespace dbtest {

struct Components {
    db::TIBDatabase database;
    db::TIBTransaction transaction;
    db::TIBQuery query;

    explicit Components(const std::string& databaseName, const std::string& password = {})
    {
        database.DatabaseName = databaseName;
        database.Params = {"user_name=SYSDBA", "password=" + password};
        transaction.setDefaultDatabase(&database);
        transaction.Params = {"write", "consistency"};
        query.setDatabase(&database);
        query.setTransaction(&transaction);
    }
};

}  // namespace dbtest
