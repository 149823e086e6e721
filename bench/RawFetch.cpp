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
    isc_db_handle* database;
    int length;
    const char* block;
};

std::int64_t valueBytes(const XSQLVAR& var)
{
    if ((var.sqltype & 1) && *var.sqlind < 0)
        return 0;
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
    ISC_STATUS_ARRAY status{};
    db::ClientLibrary::api().detach_database(status, &handle_);
}

RawFetchResult RawConnection::fetchAll(const std::string& sql, bool countDataBytes)
{
    const auto& api = db::ClientLibrary::api();
    const LegacyDsql& dsql = legacyDsql();
    ISC_STATUS_ARRAY status{};
    isc_tr_handle tr = 0;
    isc_stmt_handle st = 0;
    static const char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_concurrency};
    TransactionExistenceBlock teb{&handle_, sizeof tpb, tpb};
    api.start_multiple(status, &tr, 1, &teb);
    db::check(status, "isc_start_multiple");
    dsql.alloc(status, &handle_, &st);
    db::check(status, "isc_dsql_alloc_statement2");

    std::unique_ptr<XSQLDA, FreeDeleter> out(
        static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(32))));
    out->version = SQLDA_VERSION1;
    out->sqln = 32;
    dsql.prepare(status, &tr, &st, 0, sql.c_str(), kRawDialect, out.get());
    db::check(status, "isc_dsql_prepare");
    std::vector<std::vector<char>> buffers(out->sqld);
    std::vector<short> indicators(out->sqld);
    for (int i = 0; i < out->sqld; ++i) {
        XSQLVAR& var = out->sqlvar[i];
        const auto size = var.sqllen + ((var.sqltype & ~1) == SQL_VARYING ? 2 : 0);
        buffers[i].resize(static_cast<std::size_t>(size));
        var.sqldata = buffers[i].data();
        var.sqlind = &indicators[i];
    }
    dsql.execute(status, &tr, &st, SQLDA_VERSION1, nullptr);
    db::check(status, "isc_dsql_execute");

    RawFetchResult result;
    for (;;) {
        const ISC_STATUS rc = dsql.fetch(status, &st, SQLDA_VERSION1, out.get());
        if (rc == 100)
            break;
        db::check(status, "isc_dsql_fetch");
        ++result.rows;
        if (countDataBytes)
            for (int i = 0; i < out->sqld; ++i)
                result.dataBytes += valueBytes(out->sqlvar[i]);
    }
    dsql.free(status, &st, DSQL_drop);
    api.commit_transaction(status, &tr);
    return result;
}

}  // namespace bench
