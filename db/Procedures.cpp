#include "Procedures.h"

#include "Errors.h"
#include "IBDatabase.h"
#include "IBQuery.h"
#include "IBTransaction.h"

namespace db {
namespace {

// The work of a transaction whose commit keeps failing is given up, so that
// a refused commit (a lost server, a commit trigger that raises) cannot hold
// every later run and every close for ever.
void giveUp(TIBTransaction& transaction, const EIBInterBaseError& commitError)
{
    TIBDatabase* database = transaction.defaultDatabase();
    if (!connectionLost(commitError.ibErrorCode())) {
        try {
            transaction.rollback();
            return;
        } catch (const EIBInterBaseError& e) {
            if (!connectionLost(e.ibErrorCode()) || database == nullptr)
                throw;
        }
    }
    // Nothing to release without the connection: the commit's failure stands.
    if (database == nullptr)
        throw commitError;
    // Forgets this transaction with every other one on the connection.
    database->releaseLostConnection();
}

// Commits; a transaction that failed to commit before and fails again is
// given up, and the notice for the user is returned.
std::optional<std::string> commitOrGiveUp(TIBTransaction& transaction)
{
    const bool failedBefore = transaction.commitFailed();
    try {
        transaction.commit();
        return std::nullopt;
    } catch (const EIBInterBaseError& e) {
        if (!failedBefore)
            throw;
        giveUp(transaction, e);
        return "The pending work could not be committed and was rolled back: "
               + std::string(e.what());
    }
}

}  // namespace

void connect(TIBDatabase& database, TIBTransaction& transaction)
{
    database.open();
    transaction.startTransaction();
}

std::optional<std::string> runStatement(TIBQuery& query, TIBTransaction& transaction,
                                        const std::vector<std::string>& lines)
{
    if (query.active())
        query.close();
    if (!transaction.inTransaction())
        transaction.startTransaction();
    query.setSQL(lines);
    const std::optional<std::string> notice = commitOrGiveUp(transaction);
    try {
        query.open();
    } catch (const EDatabaseError& e) {
        // The user must learn about the lost work even when the run fails.
        if (notice)
            throw EIBClientError(*notice + "\r\n" + e.what());
        throw;
    }
    return notice;
}

std::optional<std::string> disconnect(TIBDatabase& database, TIBTransaction& transaction,
                                      TIBQuery& query)
{
    if (query.active())
        query.close();
    std::optional<std::string> notice;
    if (transaction.inTransaction())
        notice = commitOrGiveUp(transaction);
    if (database.connected())
        database.close();
    return notice;
}

}  // namespace db
