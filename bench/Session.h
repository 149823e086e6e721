#pragma once
// A connection with its transaction and query, wired as the window wires them.

#include <string>

#include "db/components/IBDatabase.h"
#include "db/components/IBQuery.h"
#include "db/components/IBTransaction.h"
#include "db/components/Procedures.h"
#include "db/components/WireComponents.h"

namespace bench {

inline const char* kSelectAll = "select * from big";

struct Session {
    db::TIBDatabase database;
    db::TIBTransaction transaction;
    db::TIBQuery query;

    // The password is empty for the embedded engine.
    explicit Session(const std::string& path, const std::string& password = {})
    {
        db::wireComponents(database, transaction, query, {path, "SYSDBA", password, {}});
        db::connect(database, transaction);
    }
    ~Session()
    {
        try {
            db::disconnect(database, transaction, query);
        } catch (...) {}
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void run() { db::runStatement(query, transaction, {kSelectAll}); }
};

}  // namespace bench
