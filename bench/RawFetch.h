#pragma once
// The limit the layer is measured against: prepare, execute and fetch every
// row into one reused buffer, straight through the client library.

#include <cstdint>
#include <memory>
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

    // The fetch in steps, one statement at a time: open() starts a
    // transaction, prepares and executes; fetch() reads up to rows rows and
    // says whether the result has more; close() drops the statement,
    // commits and returns what was read.
    void open(const std::string& sql, bool countDataBytes);
    bool fetch(std::int64_t rows);
    RawFetchResult close();

    // open, fetch to the end, close.
    RawFetchResult fetchAll(const std::string& sql, bool countDataBytes);

private:
    struct Open;

    isc_db_handle handle_ = 0;
    std::unique_ptr<Open> open_;
};

}  // namespace bench
