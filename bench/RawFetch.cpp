/*
 * Fetches a result through the client library's legacy calls with as little work per row as they
 * allow, as the reference for the layer. Opening starts a transaction, prepares the statement,
 * binds one buffer per column and executes; fetching overwrites those buffers row by row; closing
 * drops the statement and commits. The state of a running result lives in one object that exists
 * from a successful open to the close, so a connection has one result at a time. Failures in
 * attaching, opening and fetching are thrown by db::check.
 */
#include "RawFetch.h"

#include <dlfcn.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

#include "db/base/Errors.h"
#include "db/client/ClientLibrary.h"
#include "db/client/ParameterBlocks.h"
#include "db/client/StatusVector.h"

namespace bench {
namespace {

// The descriptor area comes from calloc, so it must go back through free and not delete.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// The legacy statement calls, which the layer itself does not use, from
// the library that the layer has loaded: the same file on both sides.
struct LegacyDsql {
    decltype(&::isc_dsql_alloc_statement2) alloc;
    decltype(&::isc_dsql_prepare) prepare;
    decltype(&::isc_dsql_execute) execute;
    decltype(&::isc_dsql_fetch) fetch;
    decltype(&::isc_dsql_free_statement) free;
};

template <class Fn>
void resolve(void* library, Fn& slot, const char* symbol)
{
    slot = reinterpret_cast<Fn>(dlsym(library, symbol));
    if (slot == nullptr)
        throw std::runtime_error(std::string("the client library has no ") + symbol);
}

const LegacyDsql& legacyDsql()
{
    static const LegacyDsql calls = [] {
        // Makes the layer load the library first. The dlopen below uses RTLD_NOLOAD, which only
        // finds a library already in the process and never loads a second one.
        db::ClientLibrary::api();
        void* library = dlopen(db::kClientLibraryName, RTLD_NOW | RTLD_NOLOAD);
        if (library == nullptr)
            throw std::runtime_error("the client library is not loaded");
        LegacyDsql c{};
        resolve(library, c.alloc, "isc_dsql_alloc_statement2");
        resolve(library, c.prepare, "isc_dsql_prepare");
        resolve(library, c.execute, "isc_dsql_execute");
        resolve(library, c.fetch, "isc_dsql_fetch");
        resolve(library, c.free, "isc_dsql_free_statement");
        // The layer's own handle keeps the library loaded.
        dlclose(library);
        return c;
    }();
    return calls;
}

// The client library's transaction existence block: one per database.
struct TransactionExistenceBlock {
    // The library reads this struct by its layout, so the order and types of the fields must stay
    // as they are.
    isc_db_handle* database;
    int length;
    const char* block;
};

std::int64_t valueBytes(const XSQLVAR& var)
{
    // The lowest bit of sqltype marks a column that may be null, and a negative indicator then
    // means that it is. The bit is masked off below to compare the type itself.
    if ((var.sqltype & 1) && *var.sqlind < 0)
        return 0;
    // A VARCHAR buffer starts with a two-byte length: a five-byte name in a varchar(40) counts as
    // 5. Other types count their full declared length, so a CHAR includes its padding.
    if ((var.sqltype & ~1) == SQL_VARYING)
        return *reinterpret_cast<const unsigned short*>(var.sqldata);
    return var.sqllen;
}

}  // namespace

RawConnection::RawConnection(const std::string& database, const std::string& user,
                             const std::string& password)
{
    const std::string dpb =
        db::databaseParameterBlock({"user_name=" + user, "password=" + password});
    ISC_STATUS_ARRAY status{};
    db::ClientLibrary::api().attach_database(status, 0, database.c_str(), &handle_,
                                             static_cast<short>(dpb.size()), dpb.data());
    db::check(status, "isc_attach_database");
}

RawConnection::~RawConnection()
{
    // An open result still holds a transaction, and the engine refuses to detach while one is
    // active.
    if (open_)
        close();
    ISC_STATUS_ARRAY status{};
    db::ClientLibrary::api().detach_database(status, &handle_);
}

struct RawConnection::Open {
    isc_tr_handle transaction = 0;
    isc_stmt_handle statement = 0;
    std::unique_ptr<XSQLDA, FreeDeleter> out;
    std::vector<std::vector<char>> buffers;
    std::vector<short> indicators;
    bool countDataBytes = false;
    bool ended = false;
    RawFetchResult result;
};

void RawConnection::open(const std::string& sql, bool countDataBytes)
{
    const auto& api = db::ClientLibrary::api();
    const LegacyDsql& dsql = legacyDsql();
    ISC_STATUS_ARRAY status{};
    auto open = std::make_unique<Open>();
    open->countDataBytes = countDataBytes;
    // A read-only snapshot transaction.
    static const char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_concurrency};
    TransactionExistenceBlock teb{&handle_, sizeof tpb, tpb};
    api.start_multiple(status, &open->transaction, 1, &teb);
    db::check(status, "isc_start_multiple");
    dsql.alloc(status, &handle_, &open->statement);
    db::check(status, "isc_dsql_alloc_statement2");

    open->out.reset(static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(32))));
    XSQLDA* const out = open->out.get();
    out->version = SQLDA_VERSION1;
    // Room for 32 columns, matching the allocation above. The loop below walks sqld entries, the
    // count the statement really has, so a query must stay within 32.
    out->sqln = 32;
    dsql.prepare(status, &open->transaction, &open->statement, 0, sql.c_str(), kRawDialect, out);
    db::check(status, "isc_dsql_prepare");
    open->buffers.resize(static_cast<std::size_t>(out->sqld));
    // Both vectors get their final size before any address is taken: the descriptors point into
    // them, and a later resize would leave those pointers dangling.
    open->indicators.resize(static_cast<std::size_t>(out->sqld));
    for (int i = 0; i < out->sqld; ++i) {
        XSQLVAR& var = out->sqlvar[i];
        // A VARCHAR needs two more bytes for its length prefix: varchar(40) in a one-byte
        // character set takes 42.
        const auto size = var.sqllen + ((var.sqltype & ~1) == SQL_VARYING ? 2 : 0);
        open->buffers[i].resize(static_cast<std::size_t>(size));
        var.sqldata = open->buffers[i].data();
        var.sqlind = &open->indicators[i];
    }
    dsql.execute(status, &open->transaction, &open->statement, SQLDA_VERSION1, nullptr);
    db::check(status, "isc_dsql_execute");
    open_ = std::move(open);
}

bool RawConnection::fetch(std::int64_t rows)
{
    const LegacyDsql& dsql = legacyDsql();
    ISC_STATUS_ARRAY status{};
    Open& open = *open_;
    XSQLDA* const out = open.out.get();
    for (std::int64_t i = 0; i < rows && !open.ended; ++i) {
        const ISC_STATUS rc = dsql.fetch(status, &open.statement, SQLDA_VERSION1, out);
        // 100 is the call's code for the end of the rows, not an error. The flag keeps later calls
        // from fetching past it.
        if (rc == 100) {
            open.ended = true;
            break;
        }
        db::check(status, "isc_dsql_fetch");
        ++open.result.rows;
        if (open.countDataBytes)
            for (int c = 0; c < out->sqld; ++c)
                open.result.dataBytes += valueBytes(out->sqlvar[c]);
    }
    // False only once the end has been met. With 10,000 rows and steps of 10,000, the first call
    // returns true and the second, which finds no row, returns false.
    return !open.ended;
}

RawFetchResult RawConnection::close()
{
    ISC_STATUS_ARRAY status{};
    // Moving the state out leaves open_ empty, so the destructor won't close twice and a new open
    // can follow.
    const std::unique_ptr<Open> open = std::move(open_);
    legacyDsql().free(status, &open->statement, DSQL_drop);
    db::ClientLibrary::api().commit_transaction(status, &open->transaction);
    return open->result;
}

RawFetchResult RawConnection::fetchAll(const std::string& sql, bool countDataBytes)
{
    open(sql, countDataBytes);
    // One call normally reads everything, since the row limit is out of reach.
    while (fetch(INT64_MAX)) {}
    return close();
}

}  // namespace bench
