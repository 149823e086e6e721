/*
 * Turns the text lines of a component's parameters into the byte strings the client library
 * expects, each opening with a version byte. The attach block looks up two names and ignores other
 * lines, whereas the transaction block translates the lines in turn and rejects one it does not
 * know.
 */
#include "db/client/ParameterBlocks.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include <ibase.h>

#include "db/base/Errors.h"
#include "db/encoding/AsciiCase.h"

namespace db {
namespace {

// The value of the first "name=value" line whose name matches.
std::optional<std::string_view> paramValue(const std::vector<std::string>& params,
                                           std::string_view name)
{
    for (const std::string& line : params) {
        // Only the first equals sign splits the line, so password=a=b gives a=b. A line without
        // one is skipped, and an empty value still counts as found.
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos
            && equalsIgnoringCase(std::string_view(line).substr(0, eq), name))
            return std::string_view(line).substr(eq + 1);
    }
    return std::nullopt;
}

void appendItem(std::string& block, char code, std::string_view value, const char* what)
{
    // The check stands before the first append, since the cast to char would cut a larger size:
    // 256 would be written as length 0.
    if (value.size() > 255)
        throw EIBClientError(std::string(what) + " is longer than 255 bytes");
    block += code;
    block += static_cast<char>(value.size());
    block += value;
}

}  // namespace

std::string databaseParameterBlock(const std::vector<std::string>& params)
{
    std::string block(1, static_cast<char>(isc_dpb_version1));
    if (auto user = paramValue(params, "user_name"))
        appendItem(block, isc_dpb_user_name, *user, "User name");
    if (auto password = paramValue(params, "password"))
        appendItem(block, isc_dpb_password, *password, "Password");
    return block;
}

std::string transactionParameterBlock(const std::vector<std::string>& params)
{
    static constexpr std::array<std::pair<std::string_view, char>, 9> kOptions{{
        {"write", isc_tpb_write},
        {"read", isc_tpb_read},
        {"consistency", isc_tpb_consistency},
        {"concurrency", isc_tpb_concurrency},
        {"read_committed", isc_tpb_read_committed},
        {"rec_version", isc_tpb_rec_version},
        {"no_rec_version", isc_tpb_no_rec_version},
        {"wait", isc_tpb_wait},
        {"nowait", isc_tpb_nowait},
    }};
    std::string block(1, static_cast<char>(isc_tpb_version3));
    for (const std::string& name : params) {
        auto it = std::find_if(kOptions.begin(), kOptions.end(), [&](const auto& option) {
            return equalsIgnoringCase(option.first, name);
        });
        if (it == kOptions.end())
            throw EIBClientError("Unknown transaction parameter \"" + name + "\"");
        // Options keep the order of the lines and carry no length byte; a repeated name is written
        // twice.
        block += it->second;
    }
    return block;
}

}  // namespace db
