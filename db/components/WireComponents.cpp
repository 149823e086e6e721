/*
 * Copies the connection settings into the database component, then ties the transaction to the
 * database and the query to both.
 */
#include "db/components/WireComponents.h"

#include "db/components/IBDatabase.h"
#include "db/components/IBQuery.h"
#include "db/components/IBTransaction.h"
#include "db/encoding/CodePage.h"

namespace db {

void wireComponents(TIBDatabase& database, TIBTransaction& transaction, TIBQuery& query,
                    const ConnectionSettings& settings)
{
    database.DatabaseName = settings.databaseName;
    database.Params = {"user_name=" + settings.userName, "password=" + settings.password};
    database.LoginPrompt = false;
    database.SQLDialect = 1;
    database.CharacterSet = settings.characterSet;
    // Depends on the environment and not on settings, so the same settings can give another code
    // page in another session.
    database.SessionCodePage = desktopCodePage(sessionLocale());

    transaction.setDefaultDatabase(&database);
    transaction.Params = {"write", "consistency"};

    query.setDatabase(&database);
    query.setTransaction(&transaction);
    query.BufferChunks = 1000;
}

}  // namespace db
