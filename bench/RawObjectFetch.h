#pragma once
// The client library's true limit: the same fetch as RawConnection, through
// Firebird's object API, each row read straight from the statement's own
// output message, with no XSQLDA in between.

#include <cstdint>
#include <memory>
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

    // The fetch in steps, as RawConnection's: open() starts a transaction,
    // prepares and opens the cursor; fetch() reads up to rows rows, every
    // column of each, and says whether the result has more; close() closes
    // the cursor, frees the statement, commits and returns the rows read.
    void open(const std::string& sql);
    bool fetch(std::int64_t rows);
    std::int64_t close();

    // open, fetch to the end, close.
    std::int64_t fetchAll(const std::string& sql);

private:
    struct Open;

    Firebird::IAttachment* attachment_ = nullptr;
    std::unique_ptr<Open> open_;
};

}  // namespace bench
