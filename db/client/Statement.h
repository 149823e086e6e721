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
    // What the result messages of a batch take together at most, unless
    // one message alone is larger: a few rows of a wide result, dozens of
    // a narrow one, all within the processor's second-level cache.
    static constexpr std::size_t kBatchBytes = 32 * 1024;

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
    // Fetches the cursor's next row into row(place), place below
    // batchRows(), as a call of block, the caller's mark for a block of
    // fetches, cancelled and refused as execute is; false at the end of the
    // result.
    bool fetch(RunningStatement& block, int place = 0);
    // Closes an open cursor so that the statement can run again.
    void closeCursor();

    // How many result messages the statement holds side by side, so that
    // several rows can be fetched before any is read: as many as fit in
    // kBatchBytes, at least one.
    int batchRows() const { return batchRows_; }
    // A result message, laid out as columns() say: the row fetched into
    // place, or at place 0 a singleton's row.
    const std::byte* row(int place = 0) const { return output_.data() + offsetOf(place); }

private:
    std::size_t offsetOf(int place) const
    {
        return static_cast<std::size_t>(place) * messageStride_;
    }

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
    std::vector<std::byte> output_;  // batchRows_ messages, messageStride_ apart
    std::size_t messageStride_ = 0;
    int batchRows_ = 1;
    std::vector<ColumnDescription> columns_;
    ObjectStatus fetchStatus_;  // the fetches' own: one per row costs its allocation
};

}  // namespace db
