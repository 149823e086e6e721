/*
 * Opens and ends the connection and keeps the registered transactions and queries in step with it.
 * open attaches, then reads what the session needs, and undoes the attachment if a step fails. The
 * destructor, close and releaseConnection each end the dependants before detaching, but differ in
 * what becomes of transactions and of a failed detach.
 */
#include "db/components/IBDatabase.h"

#include <climits>

#include "db/base/Errors.h"
#include "db/client/ClientLibrary.h"
#include "db/client/DatabaseInfo.h"
#include "db/client/ParameterBlocks.h"
#include "db/client/RunningStatement.h"
#include "db/client/StatusVector.h"
#include "db/components/IBQuery.h"
#include "db/components/IBTransaction.h"
#include "db/encoding/Charset.h"
#include "db/encoding/CodePage.h"
#include "db/rows/SessionBinding.h"

namespace db {

TIBDatabase::TIBDatabase() { ClientLibrary::api(); }

TIBDatabase::~TIBDatabase()
{
    if (connected()) {
        // Statements and transactions belong to the attachment, so they go while it still exists.
        for (TIBQuery* query : queries_.members())
            query->unprepare();
        for (TIBTransaction* t : transactions_.members())
            t->rollBackOrForget();
        forgetAttachment(attachment_.handle);
        ISC_STATUS_ARRAY status{};
        detach(status);
    }
    // Also done when not connected: each component drops its pointer here, so that its own later
    // destruction does not reach back into this object.
    for (TIBQuery* query : queries_.members())
        query->setDatabase(nullptr);
    for (TIBTransaction* t : transactions_.members())
        t->setDefaultDatabase(nullptr);
}

void TIBDatabase::open()
{
    if (connected())
        return;
    if (DatabaseName.empty())
        throw EIBClientError("Database name is missing");
    if (DatabaseName.size() > SHRT_MAX)
        throw EIBClientError("Database name is too long");
    if (LoginPrompt)
        throw EIBClientError("No login prompt is available: give the user name and password "
                             "in Params");
    if (!CharacterSet.empty() && !codePageRefusal(CharacterSet).empty())
        throw EIBClientError(codePageRefusal(CharacterSet));
    const std::string dpb = databaseParameterBlock(Params);
    attachment_ = attachDatabase(DatabaseName, dpb);
    // Kept apart because detach sets the member to 0, while the attachment is noted and forgotten
    // by this value.
    const isc_db_handle handle = attachment_.handle;
    try {
        noteAttachment(handle, readThroughServer(handle), DatabaseName, dpb);
        const DatabaseFacts facts = readDatabaseFacts(handle);
        dbSQLDialect_ = facts.dialect;
        bindTypesForClient(handle, facts.odsMajor, SQLDialect);
        defaultCharset_ = readDefaultCharacterSet(attachment_, SQLDialect);
        // Needs the default character set read just above, which decides when CharacterSet is
        // empty.
        codePage_ = chooseCodePage(CharacterSet, defaultCharset_, SessionCodePage);
        codePageId_ = characterSetId(codePage_);
    } catch (const EDatabaseError&) {
        forgetAttachment(handle);
        ISC_STATUS_ARRAY status{};
        detach(status);
        // Clears the handle even if the detach failed, so a failed open always leaves the object
        // unconnected.
        attachment_ = {};
        throw;
    }
    released_ = false;
}

void TIBDatabase::close()
{
    if (!connected())
        return;
    for (TIBTransaction* t : transactions_.members())
        t->endByForce();
    for (TIBQuery* query : queries_.members()) {
        query->close();
        query->unprepare();
    }
    const isc_db_handle attached = attachment_.handle;
    ISC_STATUS_ARRAY status{};
    detach(status);
    // On failure this throws before the attachment is forgotten; the handle is still set, so close
    // can be called again.
    check(status, "isc_detach_database");
    forgetAttachment(attached);
}

void TIBDatabase::releaseConnection()
{
    released_ = true;
    for (TIBTransaction* t : transactions_.members())
        t->forgetHandle();
    for (TIBQuery* query : queries_.members())
        query->unprepare();
    forgetAttachment(attachment_.handle);
    ISC_STATUS_ARRAY status{};
    detach(status);
    // Unlike close, drops the handle whatever the detach reported.
    attachment_ = {};
}

void TIBDatabase::detach(ISC_STATUS* status)
{
    ClientLibrary::api().detach_database(status, &attachment_.handle);
    // The interface ended with the handle, so its pointer must not outlive it; after a failed
    // detach both stay usable together.
    if (attachment_.handle == 0)
        attachment_.object = nullptr;
}

void TIBDatabase::attachTransaction(TIBTransaction* t) { transactions_.add(t); }

void TIBDatabase::detachTransaction(TIBTransaction* t) { transactions_.remove(t); }

void TIBDatabase::attachQuery(TIBQuery* q) { queries_.add(q); }

void TIBDatabase::detachQuery(TIBQuery* q) { queries_.remove(q); }

}  // namespace db
