#pragma once
// The one place where a client-library status vector becomes an exception.

#include <ibase.h>

namespace db {

// Throws EIBInterBaseError when the status vector reports an error; does
// nothing on success or on a warning-only vector. The message is the
// client library's lines joined by CR LF, with a final "." removed.
void check(const ISC_STATUS* status, const char* operation);

}  // namespace db
