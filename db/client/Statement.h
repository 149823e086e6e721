#pragma once
// Statement: the one owner of a DSQL statement handle and of its input and
// output descriptors. Neither copied nor moved: the client library keeps the
// handle's address. The destructor drops the handle and never throws. Every
// other call throws EIBInterBaseError on a failed status.

#include <memory>
#include <string>
#include <vector>

#include <ibase.h>

#include "db/client/ColumnDescription.h"
#include "db/client/Sqlda.h"

namespace db {

struct ClientApi;

class Statement {
public:
    // Allocates a handle on the attachment (isc_dsql_alloc_statement2, so
    // that a detach frees it too). dialect is used for every later call.
    Statement(isc_db_handle database, int dialect);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Prepares text (bytes already in the database's character set) and
    // describes its result columns into output(), with buffers ready. A text
    // holding a NUL is refused (EIBClientError) before the library sees it.
    void prepare(isc_tr_handle transaction, const std::string& text);
    // The prepared statement's output columns, one per output() variable,
    // with names longer than the XSQLDA holds read whole.
    std::vector<ColumnDescription> describeColumns();
    // The server's statement kind (isc_info_sql_stmt_*).
    int statementType();
    // Describes the parameters and binds every one of them as NULL.
    void bindParametersAsNull();

    // Runs the statement. With singleton set, the one output row lands in
    // output() (EXECUTE PROCEDURE, ... RETURNING); otherwise a select's
    // cursor is opened. A COMMIT or ROLLBACK statement ends the transaction
    // and sets *transaction to 0.
    //
    // execute and fetch run as a StatementCall, on the caller's
    // RunningStatement when it holds one (a block of fetches): another
    // thread may cancel them (they fail with "operation was cancelled"), and
    // while statements are cancelled they are refused without reaching the
    // library.
    void execute(isc_tr_handle* transaction, bool singleton);
    // One isc_dsql_fetch into output(); false at the end of the result.
    bool fetch();
    // Closes an open cursor so that the statement can run again.
    void closeCursor();

    Sqlda& output() { return output_; }
    const Sqlda& output() const { return output_; }

private:
    const ClientApi& api_;
    isc_db_handle attachment_;
    std::unique_ptr<isc_stmt_handle> handle_;
    unsigned short dialect_;
    Sqlda input_;
    Sqlda output_;
};

}  // namespace db
