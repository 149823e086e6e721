/*
 * Asks a freshly attached database about itself in two ways. Dialect, on-disk structure version
 * and implementation come from information requests, whose replies are walked by hand inside a
 * fixed 64-byte buffer. The default character set comes from a query in a short transaction that
 * lives just for that call. Failed client calls surface as exceptions through check, except the
 * rollback in the destructor.
 */
#include "DatabaseInfo.h"

#include <array>

#include "ClientLibrary.h"
#include "Errors.h"
#include "StartTransaction.h"
#include "Statement.h"

namespace db {
namespace {

// Owns a read-only transaction; rolls it back unless committed.
class ReadOnlyTransaction {
public:
    explicit ReadOnlyTransaction(isc_db_handle database) : api_(ClientLibrary::api())
    {
        // Read committed with record versions: the query sees the last committed version of a row
        // and is not held up by another transaction's pending change.
        static constexpr char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                       isc_tpb_rec_version};
        startTransaction(&handle_, database, std::string_view(tpb, sizeof tpb));
    }
    ~ReadOnlyTransaction()
    {
        if (handle_ == 0)
            return;
        // The status is dropped, since a destructor may run while another exception is under way
        // and must not throw.
        ISC_STATUS_ARRAY status{};
        api_.rollback_transaction(status, &handle_);
    }
    ReadOnlyTransaction(const ReadOnlyTransaction&) = delete;
    ReadOnlyTransaction& operator=(const ReadOnlyTransaction&) = delete;

    isc_tr_handle* handle() { return &handle_; }
    void commit()
    {
        // A successful commit zeroes the handle, so the destructor then does nothing. After a
        // failed one the handle is still set and the destructor rolls back.
        ISC_STATUS_ARRAY status{};
        api_.commit_transaction(status, &handle_);
        check(status, "isc_commit_transaction");
    }

private:
    const ClientApi& api_;
    isc_tr_handle handle_ = 0;
};

std::string firstColumnText(const XSQLVAR& var)
{
    // The low bit of sqltype marks a nullable column; the indicator may be read only then, and a
    // negative value means NULL.
    if ((var.sqltype & 1) != 0 && *var.sqlind < 0)
        return {};
    // A VARCHAR starts with its length in two bytes, low byte first: 4 and 0 mean four characters
    // from offset 2. A CHAR has no such prefix and comes at full declared length, trailing blanks
    // included.
    if ((var.sqltype & ~1) == SQL_VARYING)
        return std::string(var.sqldata + 2, static_cast<unsigned char>(var.sqldata[0])
                                                | static_cast<unsigned char>(var.sqldata[1]) << 8);
    return std::string(var.sqldata, static_cast<std::size_t>(var.sqllen));
}

using InfoReply = std::array<char, 64>;

// The server's reply to a request for items about the database.
template <class... Items>
InfoReply askDatabase(isc_db_handle database, Items... item)
{
    const char items[] = {static_cast<char>(item)..., isc_info_end};
    InfoReply reply{};
    ISC_STATUS_ARRAY status{};
    ClientLibrary::api().database_info(status, &database, sizeof items, items, reply.size(),
                                       reply.data());
    check(status, "isc_database_info");
    return reply;
}

std::string trimmed(const std::string& text)
{
    // For "UTF8  " first is 0 and the last non-blank is 3, so 3 - 0 + 1 = 4 characters stay.
    // Blanks alone give an empty text.
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

DatabaseFacts readDatabaseFacts(isc_db_handle database)
{
    const ClientApi& api = ClientLibrary::api();
    const InfoReply reply = askDatabase(database, isc_info_db_sql_dialect, isc_info_ods_version);
    DatabaseFacts facts;
    // Each entry is an item byte, a two-byte length and the value. A dialect entry of item, 1, 0,
    // 3 gives dialect 3 and moves p on by 4. Items that do not turn up leave the defaults in
    // facts.
    for (const char* p = reply.data();
         p + 3 <= reply.data() + reply.size() && *p != isc_info_end;) {
        const char item = *p;
        const short length = static_cast<short>(api.vax_integer(p + 1, 2));
        // A truncated reply, or a value that would run past the buffer, ends the walk with what
        // was read so far.
        if (item == isc_info_truncated || p + 3 + length > reply.data() + reply.size())
            break;
        if (item == isc_info_db_sql_dialect)
            facts.dialect = static_cast<int>(api.vax_integer(p + 3, length));
        else if (item == isc_info_ods_version)
            facts.odsMajor = static_cast<int>(api.vax_integer(p + 3, length));
        p += 3 + length;
    }
    return facts;
}

int readDatabaseDialect(isc_db_handle database) { return readDatabaseFacts(database).dialect; }

// The reply lists pairs of implementation and class after their count.
bool readThroughServer(isc_db_handle database)
{
    const ClientApi& api = ClientLibrary::api();
    const InfoReply reply = askDatabase(database, isc_info_implementation);
    if (reply[0] != isc_info_implementation)
        return false;
    const short length = static_cast<short>(api.vax_integer(reply.data() + 1, 2));
    const int count = static_cast<unsigned char>(reply[3]);
    // The count is at offset 3 and the pairs start at 4, so the class of pair i is at 5 + 2 * i.
    // With two pairs the length is 5 and the classes are at 5 and 7, both below 3 + 5.
    for (int i = 0;
         i < count && 5 + 2 * i < 3 + length && 5 + 2 * i < static_cast<int>(reply.size()); ++i) {
        if (reply[5 + 2 * i] == isc_info_db_class_rem_int)
            return true;
    }
    return false;
}

std::string readDefaultCharacterSet(isc_db_handle database, int dialect)
{
    ReadOnlyTransaction transaction(database);
    std::string name;
    {
        // The inner block destroys the statement before the transaction it ran in is committed.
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
