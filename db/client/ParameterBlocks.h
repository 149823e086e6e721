#pragma once
// The parameter blocks handed to the client library at attach and at
// transaction start, made from the components' Params lines.

#include <string>
#include <vector>

namespace db {

// Version 1, then the user name (28) and the password (29), each as its code,
// one length byte and the bytes, taken from "user_name=..." and "password=..."
// lines (names without regard to case, values as written). Nothing else.
// Throws EIBClientError when a value does not fit in one length byte.
std::string databaseParameterBlock(const std::vector<std::string>& params);

// Version 3, then one byte per named option ("write", "consistency", "read",
// "concurrency", "read_committed", "rec_version", "no_rec_version", "wait",
// "nowait"), names without regard to case. Throws EIBClientError on an
// unknown name.
std::string transactionParameterBlock(const std::vector<std::string>& params);

}  // namespace db
