#include "db/client/DatabaseInfo.h"

#include <array>
#include <optional>
#include <string_view>

#include "db/base/Errors.h"
#include "db/client/ClientLibrary.h"
#include "db/client/InfoReply.h"
#include "db/client/StartTransaction.h"
#include "db/client/Statement.h"
#include "db/client/StatusVector.h"

namespace db {
namespace {

// Owns a read-only transaction; rolls it back unless committed.
class ReadOnlyTransaction {
public:
    explicit ReadOnlyTransaction(isc_db_handle database)
    {
        static constexpr char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                       isc_tpb_rec_version};
        startTransaction(&handle_, database, std::string_view(tpb, sizeof tpb));
    }
    ~ReadOnlyTransaction() { abandonTransaction(&handle_); }
    ReadOnlyTransaction(const ReadOnlyTransaction&) = delete;
    ReadOnlyTransaction& operator=(const ReadOnlyTransaction&) = delete;

    isc_tr_handle* handle() { return &handle_; }
    void commit() { commitTransaction(&handle_); }

private:
    isc_tr_handle handle_ = 0;
};

std::string firstColumnText(const XSQLVAR& var)
{
    if ((var.sqltype & 1) != 0 && *var.sqlind < 0)
        return {};
    if ((var.sqltype & ~1) == SQL_VARYING)
        return std::string(var.sqldata + 2, static_cast<unsigned char>(var.sqldata[0])
                                                | static_cast<unsigned char>(var.sqldata[1]) << 8);
    return std::string(var.sqldata, static_cast<std::size_t>(var.sqllen));
}

// The server's reply to a request for items about the database.
template <class... Items>
std::array<char, 64> askDatabase(isc_db_handle database, Items... item)
{
    const char items[] = {static_cast<char>(item)..., isc_info_end};
    std::array<char, 64> reply{};
    ISC_STATUS_ARRAY status{};
    ClientLibrary::api().database_info(status, &database, sizeof items, items, reply.size(),
                                       reply.data());
    check(status, "isc_database_info");
    return reply;
}

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

DatabaseFacts readDatabaseFacts(isc_db_handle database)
{
    const auto reply = askDatabase(database, isc_info_db_sql_dialect, isc_info_ods_version);
    const InfoReply info(reply);
    DatabaseFacts facts;
    facts.dialect = static_cast<int>(info.integer(isc_info_db_sql_dialect).value_or(1));
    facts.odsMajor = static_cast<int>(info.integer(isc_info_ods_version).value_or(0));
    return facts;
}

int readDatabaseDialect(isc_db_handle database) { return readDatabaseFacts(database).dialect; }

// The data is a count, then that many pairs of implementation and class.
bool readThroughServer(isc_db_handle database)
{
    const auto reply = askDatabase(database, isc_info_implementation);
    const std::optional<std::string_view> data = InfoReply(reply).data(isc_info_implementation);
    if (!data || data->empty())
        return false;
    const auto count = static_cast<std::size_t>(static_cast<unsigned char>(data->front()));
    for (std::size_t i = 0; i < count && 2 + 2 * i < data->size(); ++i) {
        if ((*data)[2 + 2 * i] == isc_info_db_class_rem_int)
            return true;
    }
    return false;
}

std::string readDefaultCharacterSet(isc_db_handle database, int dialect)
{
    ReadOnlyTransaction transaction(database);
    std::string name;
    {
        Statement statement(database, dialect);
        statement.prepare(*transaction.handle(), "select rdb$character_set_name from rdb$database");
        statement.execute(transaction.handle(), false);
        if (statement.fetch())
            name = trimmed(firstColumnText(statement.output().var(0)));
    }
    transaction.commit();
    return name.empty() ? "NONE" : name;
}

}  // namespace db
