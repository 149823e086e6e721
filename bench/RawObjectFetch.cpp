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
    provider->release();
    status.check("IProvider::attachDatabase");
}

RawObjectConnection::~RawObjectConnection()
{
    if (attachment_ == nullptr)
        return;
    db::endOrRelease(attachment_, &Firebird::IAttachment::detach<CheckStatusWrapper>);
}

std::int64_t RawObjectConnection::fetchAll(const std::string& sql)
{
    db::ObjectStatus status;
    CheckStatusWrapper* const s = status.get();
    static const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_concurrency};
    Firebird::ITransaction* transaction = attachment_->startTransaction(s, sizeof tpb, tpb);
    status.check("IAttachment::startTransaction");
    Firebird::IStatement* statement =
        attachment_->prepare(s, transaction, 0, sql.c_str(), kRawDialect,
                             Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    status.check("IAttachment::prepare");
    IMessageMetadata* metadata = statement->getOutputMetadata(s);
    status.check("IStatement::getOutputMetadata");
    std::vector<Column> columns(metadata->getCount(s));
    for (unsigned i = 0; i < columns.size(); ++i)
        columns[i] = {metadata->getNullOffset(s, i), metadata->getOffset(s, i)};
    std::vector<unsigned char> message(metadata->getMessageLength(s));
    status.check("IMessageMetadata");
    Firebird::IResultSet* cursor =
        statement->openCursor(s, transaction, nullptr, nullptr, metadata, 0);
    status.check("IStatement::openCursor");

    std::int64_t rows = 0;
    unsigned char touched = 0;
    while (cursor->fetchNext(s, message.data()) == IStatus::RESULT_OK) {
        ++rows;
        for (const Column& column : columns)
            touched ^= message[column.nullOffset] ^ message[column.offset];
    }
    status.check("IResultSet::fetchNext");
    sink = touched;
    cursor->close(s);
    status.check("IResultSet::close");
    metadata->release();
    statement->free(s);
    status.check("IStatement::free");
    transaction->commit(s);
    status.check("ITransaction::commit");
    return rows;
}

}  // namespace bench
