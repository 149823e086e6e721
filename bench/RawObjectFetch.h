#pragma once
// The client library's true limit: the same fetch as RawConnection, through
// Firebird's object API, each row read straight from the statement's own
// output message, with no XSQLDA in between.

#include <cstdint>
#include <string>

#include "RawFetch.h"

namespace Firebird {
class IAttachment;
}

namespace bench {

// Stays attached between fetches, as RawConnection does, with the same
// parameter block.
class RawObjectConnection {
public:
    RawObjectConnection(const std::string& database, const std::string& user = "SYSDBA",
                        const std::string& password = {});
    ~RawObjectConnection();
    RawObjectConnection(const RawObjectConnection&) = delete;
    RawObjectConnection& operator=(const RawObjectConnection&) = delete;

    // Starts a transaction, prepares, opens the cursor and fetches to the
    // end, reading every column of every row, then frees the statement and
    // commits. Returns the rows fetched.
    std::int64_t fetchAll(const std::string& sql);

private:
    Firebird::IAttachment* attachment_ = nullptr;
};

}  // namespace bench
