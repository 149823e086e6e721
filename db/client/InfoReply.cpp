/*
 * Walks an information reply cluster by cluster to find one item and, on request, decodes its
 * bytes as an integer.
 */
#include "db/client/InfoReply.h"

#include <ibase.h>

#include "db/client/ClientLibrary.h"

namespace db {

std::optional<std::string_view> InfoReply::data(char item) const
{
    const ClientApi& api = ClientLibrary::api();
    std::size_t at = 0;
    while (at + 3 <= buffer_.size() && buffer_[at] != isc_info_end
           && buffer_[at] != isc_info_truncated) {
        // The cast to unsigned short keeps a length of 32768 or more from going negative.
        const auto length = static_cast<std::size_t>(
            static_cast<unsigned short>(api.vax_integer(buffer_.data() + at + 1, 2)));
        if (at + 3 + length > buffer_.size())
            break;
        if (buffer_[at] == item)
            return std::string_view(buffer_.data() + at + 3, length);
        // Three bytes of item and length precede the data, so a four-byte integer at 0 puts the
        // next cluster at 7.
        at += 3 + length;
    }
    return std::nullopt;
}

std::optional<long> InfoReply::integer(char item) const
{
    const std::optional<std::string_view> bytes = data(item);
    if (!bytes)
        return std::nullopt;
    return static_cast<long>(
        ClientLibrary::api().vax_integer(bytes->data(), static_cast<short>(bytes->size())));
}

}  // namespace db
