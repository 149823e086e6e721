#pragma once

#include <string_view>

#include <ibase.h>

namespace db {

// Starts one transaction on one attachment with the given parameter block
// (isc_start_multiple with a single entry). Throws EIBInterBaseError.
void startTransaction(isc_tr_handle* transaction, isc_db_handle database, std::string_view tpb);

}  // namespace db
