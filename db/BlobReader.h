#pragma once

#include <string>

#include <ibase.h>

#include "FieldValue.h"

namespace db {

// The whole content of a blob, as stored (no character-set conversion).
// Throws EIBInterBaseError.
std::string readBlob(isc_db_handle database, isc_tr_handle transaction, const BlobId& blob);

}  // namespace db
