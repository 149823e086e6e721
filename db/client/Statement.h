#pragma once
// Statement: the one owner of a prepared statement of the object API, its
// parameter and result messages and its open cursor. The destructor frees
// them and never throws. Every other call throws EIBInterBaseError on a
// failed status.

#include <cstddef>
#include <string>
#include <vector>

#include <firebird/Interface.h>

#include "db/client/Attachment.h"
#include "db/client/ColumnDescription.h"
#include "db/client/StatusVector.h"

namespace db {

struct ClientApi;
class RunningStatement;

class Statement {
public:
    // A statement of attachment; dialect is used for the prepare.
    Statement(const Attachment& attachment, int dialect);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Prepares text (bytes already in the database's character set) and
    // describes its result into a message of its own. A text holding a NUL
    // is refused (EIBClientError) before the library sees it.
    void prepare(Firebird::ITransaction* transaction, const std::string& text);
    // The prepared statement's output columns, whole names included, each
    // with its place in row().
    const std::vector<ColumnDescription>& columns() const { return columns_; }
    // The server's statement kind (isc_info_sql_stmt_*).
    int statementType() const { return static_cast<int>(type_); }
    // Describes the parameters and binds every one of them as NULL.
    void bindParametersAsNull();

    // Runs the statement in transaction and returns the transaction that
    // is live afterwards: transaction itself, or none when the statement was
    // a COMMIT or ROLLBACK that ended it. With singleton set, the one output
    // row lands in row() (EXECUTE PROCEDURE, ... RETURNING); otherwise a
    // select's cursor is opened.
    //
    // execute runs as a StatementCall, on the caller's RunningStatement
    // when it holds one: another thread may cancel it (it fails with
    // "operation was cancelled"), and while statements are cancelled it is
    // refused without reaching the library.
    Firebird::ITransaction* execute(Firebird::ITransaction* transaction, bool singleton);
    // Fetches the cursor's next row into row() as a call of block, the
    // caller's mark for a block of fetches, cancelled and refused as execute
    // is; false at the end of the result.
    bool fetch(RunningStatement& block);
    // Closes an open cursor so that the statement can run again.
    void closeCursor();

    // The result message: the last row fetched, laid out as columns() say.
    const std::byte* row() const { return output_.data(); }

private:
    const ClientApi& api_;
    isc_db_handle attachmentHandle_;  // for the statement calls' marks
    Firebird::IAttachment* attachment_;
    unsigned dialect_;
    unsigned type_ = 0;
    Firebird::IStatement* statement_ = nullptr;
    Firebird::IResultSet* cursor_ = nullptr;
    OwnedInterface<Firebird::IMessageMetadata> inputMetadata_;
    OwnedInterface<Firebird::IMessageMetadata> outputMetadata_;
    std::vector<std::byte> input_;
    std::vector<std::byte> output_;
    std::vector<ColumnDescription> columns_;
    ObjectStatus fetchStatus_;  // the fetches' own: one per row costs its allocation
};

}  // namespace db
