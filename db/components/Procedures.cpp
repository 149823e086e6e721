#include "db/components/Procedures.h"

#include "db/base/Errors.h"
#include "db/client/RunningStatement.h"
#include "db/components/IBDatabase.h"
#include "db/components/IBQuery.h"
#include "db/components/IBTransaction.h"

namespace db {
namespace {

// What became of work whose commit failed a second time.
enum class Outcome {
    // The server confirmed the rollback: nothing of the work was committed.
    RolledBack,
    // The commit's answer was lost with the connection. The server may have
    // committed the work before that, so nobody here can say whether it did.
    InDoubt,
    // The commit was refused and the rollback failed too; the connection was
    // let go without an end, and the server drops the uncommitted work with it.
    LetGo,
};

struct GivenUp {
    Outcome outcome;
    std::string cause;  // the commit's failure; for LetGo the rollback's
};

std::string noticeFor(const GivenUp& givenUp)
{
    switch (givenUp.outcome) {
    case Outcome::RolledBack:
        return "The pending work could not be committed and was rolled back: " + givenUp.cause;
    case Outcome::InDoubt:
        return "The connection to the database was lost, so whether the pending work was "
               "committed is not known; the server's log or a new query will tell: "
               + givenUp.cause;
    case Outcome::LetGo:
        return "The pending work could not be committed, and rolling it back failed too: "
               + givenUp.cause
               + "\r\nThe connection was closed without ending the work; the server does not "
                 "keep work that was never committed.";
    }
    return givenUp.cause;
}

// The work of a transaction whose commit keeps failing is given up, so that
// a refused commit (a lost server, a commit trigger that raises) cannot hold
// every later run and every close for ever. A refused rollback ends a run
// with its error, the work kept for a later try; a close must end all the
// same, so it lets the connection go.
GivenUp giveUp(TIBTransaction& transaction, const EIBInterBaseError& commitError, bool closing)
{
    TIBDatabase* database = transaction.defaultDatabase();
    if (!connectionLost(commitError.ibErrorCode())) {
        try {
            transaction.rollback();
            return {Outcome::RolledBack, commitError.what()};
        } catch (const EIBInterBaseError& e) {
            if (database == nullptr || (!closing && !connectionLost(e.ibErrorCode())))
                throw;
            database->releaseConnection();
            return {Outcome::LetGo, e.what()};
        }
    }
    // Nothing to release without the connection: the commit's failure stands.
    if (database == nullptr)
        throw commitError;
    database->releaseConnection();
    return {Outcome::InDoubt, commitError.what()};
}

// Commits; a transaction that failed to commit before and fails again is
// given up, and the notice for the user is returned.
std::optional<std::string> commitOrGiveUp(TIBTransaction& transaction, bool closing)
{
    const bool failedBefore = transaction.commitFailed();
    try {
        transaction.commit();
        return std::nullopt;
    } catch (const EIBInterBaseError& e) {
        if (!failedBefore)
            throw;
        return noticeFor(giveUp(transaction, e, closing));
    }
}

// A connection let go by a give-up is tried again by every run until one
// gets through; one that never opened stays closed.
void reconnectIfReleased(const TIBTransaction& transaction)
{
    TIBDatabase* database = transaction.defaultDatabase();
    if (database != nullptr && database->connectionReleased())
        database->open();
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
    if (!transaction.inTransaction()) {
        reconnectIfReleased(transaction);
        transaction.startTransaction();
    }
    query.setSQL(lines);
    const std::optional<std::string> notice = commitOrGiveUp(transaction, false);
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
    if (transaction.inTransaction()) {
        if (statementWasCancelled())
            transaction.rollback();
        else
            notice = commitOrGiveUp(transaction, true);
    }
    if (database.connected())
        database.close();
    return notice;
}

}  // namespace db
