#pragma once
// The reply of the client library's information calls (isc_database_info,
// isc_dsql_sql_info, isc_blob_info): clusters of an item byte, a two-byte
// length and that many bytes of data, up to isc_info_end, or up to
// isc_info_truncated when the buffer was too small for the rest.

#include <optional>
#include <span>
#include <string_view>

namespace db {

class InfoReply {
public:
    // Reads buffer in place; it must outlive the reader.
    explicit InfoReply(std::span<const char> buffer) : buffer_(buffer) {}

    // The data of the first cluster of item; nullopt when the reply does not
    // hold it, or holds it only in part.
    std::optional<std::string_view> data(char item) const;
    // That data read as the library reads an integer (isc_vax_integer:
    // little-endian, up to four bytes); nullopt as for data().
    std::optional<long> integer(char item) const;

private:
    std::span<const char> buffer_;
};

}  // namespace db
