/*
 * Tracks one server transaction as a handle and an object pointer, and ties it to a database and
 * the queries that run in it. The handle alone decides whether a transaction is live. Commit and
 * rollback both close the registered queries before ending it. When the connection goes, the
 * forced path steps down from commit to rollback to forgetting the handle.
 */
#include "db/components/IBTransaction.h"

#include "db/base/Errors.h"
#include "db/client/ClientLibrary.h"
#include "db/client/ParameterBlocks.h"
#include "db/client/StartTransaction.h"
#include "db/client/Statement.h"
#include "db/components/IBDatabase.h"
#include "db/components/IBQuery.h"

namespace db {

TIBTransaction::TIBTransaction() { ClientLibrary::api(); }

TIBTransaction::~TIBTransaction()
{
    abandonTransaction(&handle_);
    for (TIBQuery* query : queries_.members())
        query->setTransaction(nullptr);
    setDefaultDatabase(nullptr);
}

void TIBTransaction::setDefaultDatabase(TIBDatabase* database)
{
    if (database == database_)
        return;
    // Leaves the old database before joining the new one, so the transaction is never registered
    // with two; null only leaves.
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
    object_ = db::startTransaction(&handle_, database_->attachment().object, parameterBlock());
    commitFailed_ = false;
}

void TIBTransaction::execute(Statement& statement, bool singleton)
{
    // A null result means the statement itself ended the transaction, as COMMIT does, so handle
    // and object are cleared together.
    if (statement.execute(object_, singleton) == nullptr)
        forgetHandle();
}

void TIBTransaction::commit()
{
    if (!inTransaction())
        throw EIBClientError("Transaction is not active");
    // Comes before the commit, so the queries stay closed and unprepared even when the commit then
    // fails.
    closeQueries();
    try {
        commitTransaction(&handle_);
    } catch (...) {
        // Only a failure that leaves the handle live counts; commitOrGiveUp reads this flag before
        // its next try.
        commitFailed_ = handle_ != 0;
        throw;
    }
    object_ = nullptr;
    commitFailed_ = false;
}

void TIBTransaction::rollback()
{
    if (!inTransaction())
        throw EIBClientError("Transaction is not active");
    closeQueries();
    rollbackTransaction(&handle_);
    object_ = nullptr;
}

void TIBTransaction::endByForce()
{
    if (!inTransaction())
        return;
    try {
        commit();
    } catch (const EDatabaseError&) {
        // Does nothing if the failed commit has already cleared the handle.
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

void TIBTransaction::attachQuery(TIBQuery* q) { queries_.add(q); }

void TIBTransaction::detachQuery(TIBQuery* q) { queries_.remove(q); }

void TIBTransaction::closeQueries()
{
    for (TIBQuery* query : queries_.members()) {
        query->close();
        query->unprepare();
    }
}

}  // namespace db
