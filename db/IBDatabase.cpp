/*
 * Holds one attachment to a database and the lists of transactions and queries that use it. Those
 * objects enter and leave the lists themselves, and the database does not own them. Whichever way
 * the attachment ends, the queries drop their statements and the transactions are told before the
 * detach. The loops run over copies of the lists, because the objects called may take themselves
 * off the list meanwhile.
 */
#include "IBDatabase.h"

#include <algorithm>
#include <climits>

#include "ClientLibrary.h"
#include "DatabaseInfo.h"
#include "Errors.h"
#include "IBQuery.h"
#include "IBTransaction.h"
#include "ParameterBlocks.h"
#include "RunningStatement.h"
#include "SessionBinding.h"

namespace db {

TIBDatabase::TIBDatabase() { ClientLibrary::api(); }

TIBDatabase::~TIBDatabase()
{
    if (connected()) {
        for (TIBQuery* query : std::vector<TIBQuery*>(queries_))
            query->unprepare();
        for (TIBTransaction* t : std::vector<TIBTransaction*>(transactions_))
            t->rollBackOrForget();
        forgetAttachment(handle_);
        ISC_STATUS_ARRAY status{};
        ClientLibrary::api().detach_database(status, &handle_);
    }
    // Runs even when no attachment is open, so that no query or transaction keeps a pointer to the
    // destroyed database.
    for (TIBQuery* query : std::vector<TIBQuery*>(queries_))
        query->setDatabase(nullptr);
    for (TIBTransaction* t : std::vector<TIBTransaction*>(transactions_))
        t->setDefaultDatabase(nullptr);
}

void TIBDatabase::open()
{
    if (connected())
        return;
    if (DatabaseName.empty())
        throw EIBClientError("Database name is missing");
    // The client call takes the length as a short, so a longer name would be cut by the cast
    // below.
    if (DatabaseName.size() > SHRT_MAX)
        throw EIBClientError("Database name is too long");
    if (LoginPrompt)
        throw EIBClientError("No login prompt is available: give the user name and password "
                             "in Params");
    const std::string dpb = databaseParameterBlock(Params);
    ISC_STATUS_ARRAY status{};
    ClientLibrary::api().attach_database(status, static_cast<short>(DatabaseName.size()),
                                         DatabaseName.data(), &handle_,
                                         static_cast<short>(dpb.size()), dpb.data());
    check(status, "isc_attach_database");
    try {
        // From here the attachment exists, so a database error in any of these steps must undo it
        // before it is passed on.
        noteAttachment(handle_, readThroughServer(handle_));
        const DatabaseFacts facts = readDatabaseFacts(handle_);
        dbSQLDialect_ = facts.dialect;
        // Uses the on-disk version just read, and runs before the first statement on this
        // attachment, the character set query.
        bindTypesForClient(handle_, facts.odsMajor, SQLDialect);
        defaultCharset_ = readDefaultCharacterSet(handle_, SQLDialect);
    } catch (const EDatabaseError&) {
        forgetAttachment(handle_);
        ClientLibrary::api().detach_database(status, &handle_);
        handle_ = 0;
        throw;
    }
    released_ = false;
}

void TIBDatabase::close()
{
    if (!connected())
        return;
    for (TIBTransaction* t : std::vector<TIBTransaction*>(transactions_))
        t->endByForce();
    for (TIBQuery* query : std::vector<TIBQuery*>(queries_)) {
        query->close();
        query->unprepare();
    }
    // A successful detach zeroes handle_, but forgetAttachment still needs the old value
    // afterwards.
    const isc_db_handle attached = handle_;
    ISC_STATUS_ARRAY status{};
    ClientLibrary::api().detach_database(status, &handle_);
    check(status, "isc_detach_database");
    forgetAttachment(attached);
}

// Unlike close, this does not report a failed detach, and it has the transactions forget their
// handles instead of ending them. The handle is zeroed whatever the detach returned.
void TIBDatabase::releaseConnection()
{
    released_ = true;
    for (TIBTransaction* t : std::vector<TIBTransaction*>(transactions_))
        t->forgetHandle();
    for (TIBQuery* query : std::vector<TIBQuery*>(queries_))
        query->unprepare();
    forgetAttachment(handle_);
    ISC_STATUS_ARRAY status{};
    ClientLibrary::api().detach_database(status, &handle_);
    handle_ = 0;
}

void TIBDatabase::attachTransaction(TIBTransaction* t)
{
    // Entering twice has no effect, so one detach is enough to remove the entry.
    if (std::find(transactions_.begin(), transactions_.end(), t) == transactions_.end())
        transactions_.push_back(t);
}

void TIBDatabase::detachTransaction(TIBTransaction* t) { std::erase(transactions_, t); }

void TIBDatabase::attachQuery(TIBQuery* q)
{
    if (std::find(queries_.begin(), queries_.end(), q) == queries_.end())
        queries_.push_back(q);
}

void TIBDatabase::detachQuery(TIBQuery* q) { std::erase(queries_, q); }

}  // namespace db
