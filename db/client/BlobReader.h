#pragma once

#include <string>

#include <ibase.h>

#include "db/base/FieldValue.h"

namespace db {

// The whole content of a blob, as stored (no character-set conversion),
// once checkLength (when given) has let its length pass (a server that gives no length
// passes 0). Throws EIBInterBaseError, or what checkLength throws.
std::string readBlob(isc_db_handle database, isc_tr_handle transaction, const BlobId& blob,
                     const BlobLengthCheck& checkLength);

}  // namespace db
