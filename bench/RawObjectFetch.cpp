/*
 * Reads a query's rows through Firebird's object API into one message buffer, touching two bytes
 * of each column. The constructor attaches once, and each round of open(), fetch() and close()
 * reuses that attachment with a transaction of its own. A round's state lives in an Open object
 * that open() stores and close() takes away, so fetch() and close() need a successful open()
 * before them.
 */
#include "RawObjectFetch.h"

#include <firebird/Interface.h>

#include <vector>

#include "db/client/Attachment.h"
#include "db/client/ClientLibrary.h"
#include "db/client/ParameterBlocks.h"
#include "db/client/StatusVector.h"

namespace bench {
namespace {

using Firebird::CheckStatusWrapper;
using Firebird::IMessageMetadata;
using Firebird::IStatus;

struct Column {
    unsigned nullOffset;
    unsigned offset;
};

// What touching a column leaves behind, so that no read is optimised away.
volatile unsigned char sink;

}  // namespace

RawObjectConnection::RawObjectConnection(const std::string& database, const std::string& user,
                                         const std::string& password)
{
    const std::string dpb =
        db::databaseParameterBlock({"user_name=" + user, "password=" + password});
    db::ObjectStatus status;
    CheckStatusWrapper* const s = status.get();
    Firebird::IProvider* provider =
        db::ClientLibrary::api().get_master_interface()->getDispatcher();
    attachment_ = provider->attachDatabase(s, database.c_str(), static_cast<unsigned>(dpb.size()),
                                           reinterpret_cast<const unsigned char*>(dpb.data()));
    // Released before the check, so that a failed attach that throws does not keep the provider.
    provider->release();
    status.check("IProvider::attachDatabase");
}

RawObjectConnection::~RawObjectConnection()
{
    if (attachment_ == nullptr)
        return;
    // A round still open ends before the detach; an exception from close() must not leave the
    // destructor.
    if (open_) {
        try {
            close();
        } catch (...) {}
    }
    db::endOrRelease(attachment_, &Firebird::IAttachment::detach<CheckStatusWrapper>);
}

struct RawObjectConnection::Open {
    db::ObjectStatus status;
    Firebird::ITransaction* transaction = nullptr;
    Firebird::IStatement* statement = nullptr;
    IMessageMetadata* metadata = nullptr;
    Firebird::IResultSet* cursor = nullptr;
    std::vector<Column> columns;
    std::vector<unsigned char> message;
    bool ended = false;
    std::int64_t rows = 0;
};

void RawObjectConnection::open(const std::string& sql)
{
    auto open = std::make_unique<Open>();
    db::ObjectStatus& status = open->status;
    CheckStatusWrapper* const s = status.get();
    static const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_concurrency};
    open->transaction = attachment_->startTransaction(s, sizeof tpb, tpb);
    status.check("IAttachment::startTransaction");
    // Length 0 means the SQL ends at its null character. Prefetching brings the metadata along
    // with the prepare, sparing a later round trip.
    open->statement = attachment_->prepare(s, open->transaction, 0, sql.c_str(), kRawDialect,
                                           Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    status.check("IAttachment::prepare");
    IMessageMetadata* const metadata = open->statement->getOutputMetadata(s);
    status.check("IStatement::getOutputMetadata");
    open->metadata = metadata;
    open->columns.resize(metadata->getCount(s));
    for (unsigned i = 0; i < open->columns.size(); ++i)
        open->columns[i] = {metadata->getNullOffset(s, i), metadata->getOffset(s, i)};
    open->message.resize(metadata->getMessageLength(s));
    status.check("IMessageMetadata");
    // Passing the statement's own metadata keeps rows in the layout that the offsets and the
    // buffer size came from.
    open->cursor = open->statement->openCursor(s, open->transaction, nullptr, nullptr, metadata, 0);
    status.check("IStatement::openCursor");
    open_ = std::move(open);
}

bool RawObjectConnection::fetch(std::int64_t rows)
{
    Open& open = *open_;
    CheckStatusWrapper* const s = open.status.get();
    unsigned char* const message = open.message.data();
    unsigned char touched = 0;
    for (std::int64_t i = 0; i < rows; ++i) {
        // Anything but a row ends the loop, an error included, which the check below reports. With
        // 3 rows, fetch(2) returns true and the next fetch(2) reads one row and returns false.
        // With 2 rows the first call still returns true, since the end has not been met.
        if (open.cursor->fetchNext(s, message) != IStatus::RESULT_OK) {
            open.ended = true;
            break;
        }
        ++open.rows;
        for (const Column& column : open.columns)
            touched ^= message[column.nullOffset] ^ message[column.offset];
    }
    // One volatile write per call keeps the loop's reads alive without a volatile access for each
    // row.
    sink = sink ^ touched;
    if (open.ended)
        open.status.check("IResultSet::fetchNext");
    return !open.ended;
}

std::int64_t RawObjectConnection::close()
{
    // Emptied first, so that if a step below throws, the destructor does not close the same round
    // again.
    const std::unique_ptr<Open> open = std::move(open_);
    db::ObjectStatus& status = open->status;
    CheckStatusWrapper* const s = status.get();
    open->cursor->close(s);
    status.check("IResultSet::close");
    open->metadata->release();
    open->statement->free(s);
    status.check("IStatement::free");
    open->transaction->commit(s);
    status.check("ITransaction::commit");
    return open->rows;
}

std::int64_t RawObjectConnection::fetchAll(const std::string& sql)
{
    open(sql);
    while (fetch(INT64_MAX)) {}
    return close();
}

}  // namespace bench
