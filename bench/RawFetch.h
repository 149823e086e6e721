#pragma once
// The limit the layer is measured against: prepare, execute and fetch every
// row into one reused buffer, straight through the client library.

#include <cstdint>
#include <string>

#include "db/client/ClientLibrary.h"

namespace bench {

struct RawFetchResult {
    std::int64_t rows = 0;
    // The rows' values at their real lengths (VARCHAR as stored, NULL as
    // nothing); only counted when asked, since counting costs time.
    std::int64_t dataBytes = 0;
};

// The dialect both raw loops prepare in: the benchmark databases' own, which
// the measured layer takes from the database.
inline constexpr unsigned short kRawDialect = 1;

// Stays attached between fetches, as the measured layer does, so that
// neither side pays for an attach or a cold page cache the other does not.
// Attaches with the layer's parameter block: the user and the password
// (empty for the embedded engine).
class RawConnection {
public:
    explicit RawConnection(const std::string& database, const std::string& user = "SYSDBA",
                           const std::string& password = {});
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // Starts a transaction, prepares, executes and fetches to the end, then
    // drops the statement and commits.
    RawFetchResult fetchAll(const std::string& sql, bool countDataBytes);

private:
    isc_db_handle handle_ = 0;
};

}  // namespace bench
