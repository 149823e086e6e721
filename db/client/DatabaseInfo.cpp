/*
 * Asks an open attachment about itself in two ways: through information requests, whose reply
 * InfoReply then picks apart, and through a query on a system table. The query runs in a
 * transaction object that is committed on success and otherwise rolls back when it goes out of
 * scope. A reply stays in a local array while it is read, since the parser and the views it
 * returns point into that array.
 */
#include "db/client/DatabaseInfo.h"

#include <array>
#include <optional>
#include <string_view>

#include "db/base/Errors.h"
#include "db/client/ClientLibrary.h"
#include "db/client/InfoReply.h"
#include "db/client/RunningStatement.h"
#include "db/client/StartTransaction.h"
#include "db/client/Statement.h"
#include "db/client/StatusVector.h"

namespace db {
namespace {

// Owns a read-only transaction; rolls it back unless committed.
class ReadOnlyTransaction {
public:
    explicit ReadOnlyTransaction(Firebird::IAttachment* database)
    {
        static constexpr char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                       isc_tpb_rec_version};
        object_ = startTransaction(&handle_, database, std::string_view(tpb, sizeof tpb));
    }
    // A successful commit leaves the handle at 0, which makes this a no-op; after an exception it
    // still holds a live transaction to roll back.
    ~ReadOnlyTransaction() { abandonTransaction(&handle_); }
    ReadOnlyTransaction(const ReadOnlyTransaction&) = delete;
    ReadOnlyTransaction& operator=(const ReadOnlyTransaction&) = delete;

    Firebird::ITransaction* object() { return object_; }
    void commit() { commitTransaction(&handle_); }

private:
    isc_tr_handle handle_ = 0;
    Firebird::ITransaction* object_ = nullptr;
};

// A CHAR or VARCHAR column's text in a result message, "" for NULL.
std::string columnText(const std::byte* message, const ColumnDescription& column)
{
    const auto* at = reinterpret_cast<const char*>(message);
    // The null indicator is two bytes, tested one by one so that neither alignment nor byte order
    // matters; a non-zero value means NULL.
    if (column.nullable && (at[column.nullOffset] != 0 || at[column.nullOffset + 1] != 0))
        return {};
    const char* value = at + column.offset;
    // The length prefix is two bytes, low byte first: 4 and 0 give 4, 44 and 1 give 44 + 256 =
    // 300. The unsigned casts keep bytes above 127 from turning negative.
    if (column.type == SQL_VARYING)
        return std::string(value + 2, static_cast<unsigned char>(value[0])
                                          | static_cast<unsigned char>(value[1]) << 8);
    return std::string(value, static_cast<std::size_t>(column.length));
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
    // Byte 0 is the count, so pair i has its class at 2 + 2 * i: a count of 2 puts the classes at
    // 2 and 4 of 5 bytes. The size test stops the loop when the count promises more pairs than the
    // data holds.
    for (std::size_t i = 0; i < count && 2 + 2 * i < data->size(); ++i) {
        if ((*data)[2 + 2 * i] == isc_info_db_class_rem_int)
            return true;
    }
    return false;
}

std::string readDefaultCharacterSet(const Attachment& database, int dialect)
{
    ReadOnlyTransaction transaction(database.object);
    std::string name;
    {
        // The inner block destroys the mark and then the statement before the transaction commits.
        Statement statement(database, dialect);
        statement.prepare(transaction.object(), "select rdb$character_set_name from rdb$database");
        statement.execute(transaction.object(), false);
        RunningStatement fetching(ClientLibrary::api(), database.handle);
        if (statement.fetch(fetching))
            name = trimmed(columnText(statement.row(), statement.columns().front()));
    }
    transaction.commit();
    // No row, a NULL and a blank name all arrive here as an empty string.
    return name.empty() ? "NONE" : name;
}

}  // namespace db
