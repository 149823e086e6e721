#include "RawFetch.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include "db/base/Errors.h"
#include "db/client/ClientLibrary.h"
#include "db/client/ParameterBlocks.h"
#include "db/client/StartTransaction.h"
#include "db/client/StatusVector.h"

namespace bench {
namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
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
    ISC_STATUS_ARRAY status{};
    isc_tr_handle tr = 0;
    isc_stmt_handle st = 0;
    db::startTransaction(&tr, handle_,
                         std::string_view("\x03\x08\x02", 3));  // version3, read, concurrency
    api.dsql_alloc_statement2(status, &handle_, &st);
    db::check(status, "isc_dsql_alloc_statement2");

    std::unique_ptr<XSQLDA, FreeDeleter> out(
        static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(32))));
    out->version = SQLDA_VERSION1;
    out->sqln = 32;
    api.dsql_prepare(status, &tr, &st, 0, sql.c_str(), kRawDialect, out.get());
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
    api.dsql_execute(status, &tr, &st, SQLDA_VERSION1, nullptr);
    db::check(status, "isc_dsql_execute");

    RawFetchResult result;
    for (;;) {
        const ISC_STATUS rc = api.dsql_fetch(status, &st, SQLDA_VERSION1, out.get());
        if (rc == 100)
            break;
        db::check(status, "isc_dsql_fetch");
        ++result.rows;
        if (countDataBytes)
            for (int i = 0; i < out->sqld; ++i)
                result.dataBytes += valueBytes(out->sqlvar[i]);
    }
    api.dsql_free_statement(status, &st, DSQL_drop);
    api.commit_transaction(status, &tr);
    return result;
}

}  // namespace bench
