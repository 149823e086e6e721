#pragma once
// Starting and ending a server transaction by its handle, for the layer's
// components and its own short transactions alike.

#include <string_view>

#include <ibase.h>

namespace db {

// Starts one transaction on one attachment with the given parameter block
// (isc_start_multiple with a single entry). Throws EIBInterBaseError.
void startTransaction(isc_tr_handle* transaction, isc_db_handle database, std::string_view tpb);

// Commit and rollback; the library zeroes the handle once the transaction
// has ended. Throw EIBInterBaseError, the handle then left as the library
// left it.
void commitTransaction(isc_tr_handle* transaction);
void rollbackTransaction(isc_tr_handle* transaction);

// Rolls back a live transaction (a handle of 0 is none), ignoring a
// failure: for an owner that goes away without a commit.
void abandonTransaction(isc_tr_handle* transaction) noexcept;

}  // namespace db
