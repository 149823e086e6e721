#pragma once
// The limit the layer is measured against: prepare, execute and fetch every
// row into one reused buffer, straight through the client library.

#include <cstdint>
#include <string>

namespace bench {

struct RawFetchResult {
    std::int64_t rows = 0;
    // The rows' values at their real lengths (VARCHAR as stored, NULL as
    // nothing); only counted when asked, since counting costs time.
    std::int64_t dataBytes = 0;
};

RawFetchResult rawFetchAll(const std::string& database, const std::string& sql, bool countDataBytes);

}  // namespace bench
