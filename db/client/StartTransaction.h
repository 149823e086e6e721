#pragma once
// Starting and ending a server transaction by its handle, for the layer's
// components and its own short transactions alike.

#include <string_view>

#include <ibase.h>

#include <firebird/Interface.h>

namespace db {

// Starts one transaction on one attachment with the given parameter block,
// through the object API, so that statements can run in it, and sets
// *transaction to its legacy handle. The interface returned lives as long as
// the handle: a commit or rollback by the handle releases it. Throws
// EIBInterBaseError.
Firebird::ITransaction* startTransaction(isc_tr_handle* transaction,
                                         Firebird::IAttachment* attachment, std::string_view tpb);

// Commit and rollback; the library zeroes the handle once the transaction
// has ended. Throw EIBInterBaseError, the handle then left as the library
// left it.
void commitTransaction(isc_tr_handle* transaction);
void rollbackTransaction(isc_tr_handle* transaction);

// Rolls back a live transaction (a handle of 0 is none), ignoring a
// failure: for an owner that goes away without a commit.
void abandonTransaction(isc_tr_handle* transaction) noexcept;

}  // namespace db
