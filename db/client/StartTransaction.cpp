/*
 * Starts a transaction through the object interface and then obtains a legacy handle for it, by
 * which it is later committed, rolled back or abandoned. Failures are raised from the status,
 * except on abandoning, where the status is dropped.
 */
#include "db/client/StartTransaction.h"

#include "db/base/Errors.h"
#include "db/client/Attachment.h"
#include "db/client/ClientLibrary.h"
#include "db/client/StatusVector.h"

namespace db {

Firebird::ITransaction* startTransaction(isc_tr_handle* transaction,
                                         Firebird::IAttachment* attachment, std::string_view tpb)
{
    ObjectStatus status;
    Firebird::ITransaction* started =
        attachment->startTransaction(status.get(), static_cast<unsigned>(tpb.size()),
                                     reinterpret_cast<const unsigned char*>(tpb.data()));
    status.check("IAttachment::startTransaction");
    ISC_STATUS_ARRAY legacy{};
    ClientLibrary::api().get_transaction_handle(legacy, transaction, started);
    // Without a handle the caller could not end the transaction, so it is ended here, before the
    // check below throws.
    if (legacy[1] != 0)
        endOrRelease(started, &Firebird::ITransaction::rollback<Firebird::CheckStatusWrapper>);
    check(legacy, "fb_get_transaction_handle");
    return started;
}

void commitTransaction(isc_tr_handle* transaction)
{
    ISC_STATUS_ARRAY status{};
    ClientLibrary::api().commit_transaction(status, transaction);
    check(status, "isc_commit_transaction");
}

void rollbackTransaction(isc_tr_handle* transaction)
{
    ISC_STATUS_ARRAY status{};
    ClientLibrary::api().rollback_transaction(status, transaction);
    check(status, "isc_rollback_transaction");
}

void abandonTransaction(isc_tr_handle* transaction) noexcept
{
    // A handle already at 0, as a successful commit leaves it, needs no call to the library.
    if (*transaction == 0)
        return;
    ISC_STATUS_ARRAY status{};
    ClientLibrary::api().rollback_transaction(status, transaction);
}

}  // namespace db
