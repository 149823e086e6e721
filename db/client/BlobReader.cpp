#include "db/client/BlobReader.h"

#include "db/base/Errors.h"
#include "db/client/ClientLibrary.h"
#include "db/client/InfoReply.h"
#include "db/client/StatusVector.h"

namespace db {
namespace {

// Owns an open blob handle; closes it without throwing.
class OpenBlob {
public:
    OpenBlob(isc_db_handle database, isc_tr_handle transaction, const BlobId& blob)
        : api_(ClientLibrary::api())
    {
        ISC_QUAD id{static_cast<ISC_LONG>(blob.high), blob.low};
        ISC_STATUS_ARRAY status{};
        api_.open_blob2(status, &database, &transaction, &handle_, &id, 0, nullptr);
        check(status, "isc_open_blob2");
    }
    ~OpenBlob()
    {
        ISC_STATUS_ARRAY status{};
        if (handle_ != 0)
            api_.close_blob(status, &handle_);
    }
    OpenBlob(const OpenBlob&) = delete;
    OpenBlob& operator=(const OpenBlob&) = delete;

    // The blob's length in bytes as the server gives it; 0 when it does not.
    std::size_t totalLength()
    {
        const char items[] = {isc_info_blob_total_length, isc_info_end};
        char reply[32] = {};
        ISC_STATUS_ARRAY status{};
        api_.blob_info(status, &handle_, sizeof items, items, sizeof reply, reply);
        check(status, "isc_blob_info");
        return static_cast<std::size_t>(
            InfoReply(reply).integer(isc_info_blob_total_length).value_or(0));
    }

    // Appends the next piece to out; false at the end of the blob.
    bool readInto(std::string& out)
    {
        char buffer[32768];
        unsigned short got = 0;
        ISC_STATUS_ARRAY status{};
        const ISC_STATUS result = api_.get_segment(status, &handle_, &got, sizeof buffer, buffer);
        // isc_segment: the segment was longer than the buffer; the rest follows.
        if (result != 0 && result != isc_segment && result != isc_segstr_eof)
            check(status, "isc_get_segment");
        out.append(buffer, got);
        return result != isc_segstr_eof;
    }

private:
    const ClientApi& api_;
    isc_blob_handle handle_ = 0;
};

}  // namespace

std::string readBlob(isc_db_handle database, isc_tr_handle transaction, const BlobId& blob,
                     const BlobLengthCheck& checkLength)
{
    OpenBlob open(database, transaction, blob);
    const std::size_t length = open.totalLength();
    if (checkLength)
        checkLength(length);
    std::string content;
    // Grown piece by piece, a blob of tens of MiB would be copied over and
    // over, each time into memory the system has to hand out afresh.
    content.reserve(length);
    while (open.readInto(content)) {}
    return content;
}

}  // namespace db
