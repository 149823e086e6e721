#include "Procedures.h"

#include "IBDatabase.h"
#include "IBQuery.h"
#include "IBTransaction.h"

namespace db {

void connect(TIBDatabase& database, TIBTransaction& transaction)
{
    database.open();
    transaction.startTransaction();
}

void runStatement(TIBQuery& query, TIBTransaction& transaction, const std::vector<std::string>& lines)
{
    if (query.active()) query.close();
    if (!transaction.inTransaction()) transaction.startTransaction();
    query.setSQL(lines);
    transaction.commit();
    query.open();
}

void disconnect(TIBDatabase& database, TIBTransaction& transaction, TIBQuery& query)
{
    if (query.active()) query.close();
    if (transaction.inTransaction()) transaction.commit();
    if (database.connected()) database.close();
}

}  // namespace db
