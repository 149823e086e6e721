#include "db/client/Statement.h"

#include <algorithm>
#include <string>

#include "db/base/Errors.h"
#include "db/client/ClientLibrary.h"
#include "db/client/InfoReply.h"
#include "db/client/RunningStatement.h"
#include "db/client/StatusVector.h"
#include "db/client/WholeNames.h"

namespace db {

Statement::Statement(isc_db_handle database, int dialect)
    : api_(ClientLibrary::api()), attachment_(database),
      handle_(std::make_unique<isc_stmt_handle>(0)), dialect_(static_cast<unsigned short>(dialect))
{
    ISC_STATUS_ARRAY status{};
    api_.dsql_alloc_statement2(status, &database, handle_.get());
    check(status, "isc_dsql_alloc_statement2");
}

Statement::~Statement()
{
    if (*handle_ == 0)
        return;
    ISC_STATUS_ARRAY status{};
    api_.dsql_free_statement(status, handle_.get(), DSQL_drop);
    // Still registered with its connection, which will zero it at detach.
    if (*handle_ != 0)
        ClientLibrary::retainHandleSlot(std::move(handle_));
}

void Statement::prepare(isc_tr_handle transaction, const std::string& text)
{
    // A NUL can end the statement early: the server may stop reading at one
    // (after a name it does), even when handed the whole length, and a text
    // past 64 KiB reaches the library by its terminating NUL only. Running
    // the part before it (a delete without its where clause) must not happen.
    if (const std::size_t nul = text.find('\0'); nul != std::string::npos)
        throw EIBClientError(
            "The SQL statement holds a NUL character (line "
            + std::to_string(std::count(text.begin(), text.begin() + nul, '\n') + 1)
            + "); remove it: the server would run only the text before it");
    ISC_STATUS_ARRAY status{};
    // The length is an unsigned short; 0 tells the library to read up to the
    // terminating NUL, the only way to pass a text longer than 64 KiB.
    const auto length = static_cast<unsigned short>(text.size() <= 0xFFFF ? text.size() : 0);
    api_.dsql_prepare(status, &transaction, handle_.get(), length, text.c_str(), dialect_,
                      output_.get());
    check(status, "isc_dsql_prepare");
    if (!output_.fits()) {
        output_ = Sqlda(output_.count());
        api_.dsql_describe(status, handle_.get(), dialect_, output_.get());
        check(status, "isc_dsql_describe");
    }
    output_.allocateBuffers();
}

std::vector<ColumnDescription> Statement::describeColumns()
{
    std::vector<ColumnDescription> columns;
    bool cut = false;
    for (int i = 0; i < output_.count(); ++i) {
        columns.push_back(describeVariable(output_.var(i)));
        cut = cut || mayBeCut(columns.back());
    }
    // Names of 31 bytes or fewer come whole in the XSQLDA; only a name that
    // fills it costs another request.
    if (cut)
        readWholeNames(api_, handle_.get(), columns);
    return columns;
}

int Statement::statementType()
{
    ISC_STATUS_ARRAY status{};
    const char items[] = {isc_info_sql_stmt_type};
    char reply[16] = {};
    api_.dsql_sql_info(status, handle_.get(), sizeof items, items, sizeof reply, reply);
    check(status, "isc_dsql_sql_info");
    return static_cast<int>(InfoReply(reply).integer(isc_info_sql_stmt_type).value_or(0));
}

void Statement::bindParametersAsNull()
{
    ISC_STATUS_ARRAY status{};
    api_.dsql_describe_bind(status, handle_.get(), dialect_, input_.get());
    check(status, "isc_dsql_describe_bind");
    if (!input_.fits()) {
        input_ = Sqlda(input_.count());
        api_.dsql_describe_bind(status, handle_.get(), dialect_, input_.get());
        check(status, "isc_dsql_describe_bind");
    }
    input_.allocateBuffers();
    input_.bindAllNull();
}

void Statement::execute(isc_tr_handle* transaction, bool singleton)
{
    ISC_STATUS_ARRAY status{};
    const XSQLDA* in = input_.count() > 0 ? input_.get() : nullptr;
    const StatementCall call(api_, attachment_);
    if (singleton) {
        api_.dsql_execute2(status, transaction, handle_.get(), dialect_, in, output_.get());
        check(status, "isc_dsql_execute2");
    } else {
        api_.dsql_execute(status, transaction, handle_.get(), dialect_, in);
        check(status, "isc_dsql_execute");
    }
}

bool Statement::fetch()
{
    ISC_STATUS_ARRAY status{};
    const StatementCall call(api_, attachment_);
    const ISC_STATUS result = api_.dsql_fetch(status, handle_.get(), dialect_, output_.get());
    if (result == 100)
        return false;
    check(status, "isc_dsql_fetch");
    return true;
}

void Statement::closeCursor()
{
    ISC_STATUS_ARRAY status{};
    api_.dsql_free_statement(status, handle_.get(), DSQL_close);
    check(status, "isc_dsql_free_statement");
}

}  // namespace db
