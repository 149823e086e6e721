#pragma once
// The three database components, wired as the window wires them, on a
// database of the test's choosing. Not connected when made.

#include <string>

#include "db/components/IBDatabase.h"
#include "db/components/IBQuery.h"
#include "db/components/IBTransaction.h"
#include "db/components/WireComponents.h"

namespace testsupport {

struct Components {
    db::TIBDatabase database;
    db::TIBTransaction transaction;
    db::TIBQuery query;

    // SYSDBA with password: the embedded engine checks none, a server does.
    // characterSet is the code page's setting (empty: chosen by the rule).
    explicit Components(const std::string& databaseName, const std::string& password = {},
                        const std::string& characterSet = {})
    {
        db::wireComponents(database, transaction, query,
                           {databaseName, "SYSDBA", password, characterSet});
    }
};

}  // namespace testsupport
