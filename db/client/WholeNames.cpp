/*
 * Reads column names whole from the statement's information items, in as many rounds as the
 * replies need. Each round asks from the first column still lacking, and parseReply stores the
 * columns that arrived complete and returns where the next round starts. Columns are numbered from
 * 1 here, while the vector counts from 0.
 */
#include "db/client/WholeNames.h"

#include <array>
#include <string>

#include "db/base/Errors.h"
#include "db/client/ClientLibrary.h"
#include "db/client/StatusVector.h"

namespace db {
namespace {

constexpr std::size_t kXsqlvarNameBytes = 31;

// The most isc_dsql_sql_info takes: its buffer length is a short.
constexpr short kReplyBytes = 32767;

// Parses a reply; returns the number of the first column it does not hold
// whole (columns.size() + 1 when it holds them all).
std::size_t parseReply(const ClientApi& api, const std::vector<char>& reply,
                       std::vector<ColumnDescription>& columns, std::size_t start)
{
    const char* p = reply.data();
    const char* const end = p + reply.size();
    // The column being read, as the server numbers it; 0 until the first sequence item.
    std::size_t seq = 0;
    std::string name, relation, alias;
    bool haveColumn = false;
    std::size_t complete = start;  // first column not yet taken
    while (p < end) {
        const char item = *p++;
        if (item == isc_info_end || item == isc_info_truncated)
            break;
        if (item == isc_info_sql_select || item == isc_info_sql_describe_vars) {
            // The select item is a bare byte, but this one brings a length and a column count,
            // skipped because every column carries its own number.
            if (item == isc_info_sql_describe_vars) {
                if (end - p < 2)
                    break;
                p += 2 + api.vax_integer(p, 2);
            }
            continue;
        }
        if (item == isc_info_sql_describe_end) {
            // A column is stored only at its end mark, so one cut halfway keeps the names it had.
            // If the reply breaks off inside column 41, column 40 was the last stored and 41 is
            // returned.
            if (haveColumn && seq >= 1 && seq <= columns.size()) {
                ColumnDescription& c = columns[seq - 1];
                c.name = name;
                c.relation = relation;
                c.alias = alias;
                complete = seq + 1;
            }
            haveColumn = false;
            continue;
        }
        if (end - p < 2)
            break;
        const auto length = static_cast<std::size_t>(api.vax_integer(p, 2));
        p += 2;
        if (static_cast<std::size_t>(end - p) < length)
            break;
        const std::string value(p, length);
        switch (item) {
        case isc_info_sql_sqlda_seq:
            seq = static_cast<std::size_t>(api.vax_integer(p, static_cast<short>(length)));
            haveColumn = true;
            // An item the server leaves out must not inherit the previous column's value.
            name.clear();
            relation.clear();
            alias.clear();
            break;
        case isc_info_sql_field:
            name = value;
            break;
        case isc_info_sql_relation:
            relation = value;
            break;
        case isc_info_sql_alias:
            alias = value;
            break;
        default:
            break;
        }
        p += length;
    }
    return complete;
}

}  // namespace

bool mayBeCut(const ColumnDescription& column)
{
    // A name of exactly 31 bytes counts too, since a full field looks the same whether or not it
    // was cut.
    return column.name.size() >= kXsqlvarNameBytes || column.alias.size() >= kXsqlvarNameBytes
           || column.relation.size() >= kXsqlvarNameBytes;
}

void readWholeNames(const ClientApi& api, isc_stmt_handle* statement,
                    std::vector<ColumnDescription>& columns)
{
    // One buffer serves all rounds; an older reply's bytes lie behind the end or truncation mark,
    // where parsing stops.
    std::vector<char> reply(static_cast<std::size_t>(kReplyBytes));
    std::size_t start = 1;
    while (start <= columns.size()) {
        // The start column goes as a two-byte number, low byte first: column 300 is sent as 44, 1.
        const char items[] = {isc_info_sql_sqlda_start,
                              2,
                              static_cast<char>(start & 0xFF),
                              static_cast<char>(start >> 8),
                              isc_info_sql_select,
                              isc_info_sql_describe_vars,
                              isc_info_sql_sqlda_seq,
                              isc_info_sql_field,
                              isc_info_sql_relation,
                              isc_info_sql_alias,
                              isc_info_sql_describe_end};
        ISC_STATUS_ARRAY status{};
        api.dsql_sql_info(status, statement, sizeof items, items, kReplyBytes, reply.data());
        check(status, "isc_dsql_sql_info");
        const std::size_t next = parseReply(api, reply, columns, start);
        // Without progress the same request would repeat forever.
        if (next <= start)
            return;  // not one column fitted: the XSQLDA's names stay
        start = next;
    }
}

}  // namespace db
