#include "db/client/StartTransaction.h"

#include "db/base/Errors.h"
#include "db/client/ClientLibrary.h"
#include "db/client/StatusVector.h"

namespace db {
namespace {

// The client library's transaction existence block: one per database.
struct TransactionExistenceBlock {
    isc_db_handle* database;
    int length;
    const char* block;
};

}  // namespace

void startTransaction(isc_tr_handle* transaction, isc_db_handle database, std::string_view tpb)
{
    TransactionExistenceBlock teb{&database, static_cast<int>(tpb.size()), tpb.data()};
    ISC_STATUS_ARRAY status{};
    ClientLibrary::api().start_multiple(status, transaction, 1, &teb);
    check(status, "isc_start_multiple");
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
    if (*transaction == 0)
        return;
    ISC_STATUS_ARRAY status{};
    ClientLibrary::api().rollback_transaction(status, transaction);
}

}  // namespace db
