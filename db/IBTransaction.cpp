/*
 * Runs one client-library transaction at a time through handle_, where zero means that none is
 * active. startTransaction passes the handle to be filled; commit and rollback end it after
 * closing and unpreparing the attached queries. The links to the database and to the queries are
 * kept on both sides, and the destructor undoes them after rolling back what is still open.
 */
#include "IBTransaction.h"

#include <algorithm>

#include "ClientLibrary.h"
#include "Errors.h"
#include "IBDatabase.h"
#include "IBQuery.h"
#include "ParameterBlocks.h"
#include "StartTransaction.h"
#include "Statement.h"

namespace db {

TIBTransaction::TIBTransaction() { ClientLibrary::api(); }

TIBTransaction::~TIBTransaction()
{
    if (handle_ != 0) {
        ISC_STATUS_ARRAY status{};
        ClientLibrary::api().rollback_transaction(status, &handle_);
    }
    // Walks a copy, because a query that lets go of its transaction may call detachQuery and so
    // change queries_ during the loop.
    for (TIBQuery* query : std::vector<TIBQuery*>(queries_))
        query->setTransaction(nullptr);
    setDefaultDatabase(nullptr);
}

void TIBTransaction::setDefaultDatabase(TIBDatabase* database)
{
    if (database == database_)
        return;
    if (database_ != nullptr)
        database_->detachTransaction(this);
    database_ = database;
    if (database_ != nullptr)
        database_->attachTransaction(this);
}

std::string TIBTransaction::parameterBlock() const { return transactionParameterBlock(Params); }

void TIBTransaction::startTransaction()
{
    if (inTransaction())
        throw EIBClientError("Transaction is active");
    if (database_ == nullptr || !database_->connected())
        throw EIBClientError("Cannot perform operation -- DB is not open");
    db::startTransaction(&handle_, database_->handle(), parameterBlock());
    commitFailed_ = false;
}

void TIBTransaction::execute(Statement& statement, bool singleton)
{
    statement.execute(&handle_, singleton);
}

void TIBTransaction::commit()
{
    if (!inTransaction())
        throw EIBClientError("Transaction is not active");
    closeQueries();
    ISC_STATUS_ARRAY status{};
    ClientLibrary::api().commit_transaction(status, &handle_);
    // The client library zeroes the handle only when the commit succeeds, so a handle left over
    // means the transaction is still active. The flag must be set before check, which throws on
    // failure; commitOrGiveUp reads it on the next try.
    commitFailed_ = handle_ != 0;
    check(status, "isc_commit_transaction");
}

void TIBTransaction::rollback()
{
    if (!inTransaction())
        throw EIBClientError("Transaction is not active");
    closeQueries();
    ISC_STATUS_ARRAY status{};
    ClientLibrary::api().rollback_transaction(status, &handle_);
    check(status, "isc_rollback_transaction");
}

void TIBTransaction::endByForce()
{
    if (!inTransaction())
        return;
    try {
        commit();
    } catch (const EDatabaseError&) {
        // A failed commit can leave the transaction active, so a rollback is tried next, with
        // forgetHandle as the last resort.
        rollBackOrForget();
    }
}

void TIBTransaction::rollBackOrForget()
{
    if (!inTransaction())
        return;
    try {
        rollback();
    } catch (const EDatabaseError&) {
        forgetHandle();
    }
}

void TIBTransaction::attachQuery(TIBQuery* q)
{
    if (std::find(queries_.begin(), queries_.end(), q) == queries_.end())
        queries_.push_back(q);
}

void TIBTransaction::detachQuery(TIBQuery* q) { std::erase(queries_, q); }

void TIBTransaction::closeQueries()
{
    for (TIBQuery* query : std::vector<TIBQuery*>(queries_)) {
        query->close();
        query->unprepare();
    }
}

}  // namespace db
