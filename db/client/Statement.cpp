#include "db/client/Statement.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "db/base/Errors.h"
#include "db/client/ClientLibrary.h"
#include "db/client/RunningStatement.h"

namespace db {
namespace {

// The bytes of a message laid out as metadata says.
std::size_t messageLength(ObjectStatus& status, Firebird::IMessageMetadata& metadata)
{
    const unsigned length = metadata.getMessageLength(status.get());
    status.check("IMessageMetadata::getMessageLength");
    return std::max(length, 1U);
}

// Messages side by side each start aligned for any value they hold, as the
// first does.
std::size_t alignedStride(std::size_t length)
{
    constexpr std::size_t alignment = alignof(std::max_align_t);
    return (length + alignment - 1) / alignment * alignment;
}

}  // namespace

Statement::Statement(const Attachment& attachment, int dialect)
    : api_(ClientLibrary::api()), attachmentHandle_(attachment.handle),
      attachment_(attachment.object), dialect_(static_cast<unsigned>(dialect))
{}

Statement::~Statement()
{
    if (cursor_ != nullptr)
        endOrRelease(cursor_, &Firebird::IResultSet::close<Firebird::CheckStatusWrapper>);
    if (statement_ != nullptr)
        endOrRelease(statement_, &Firebird::IStatement::free<Firebird::CheckStatusWrapper>);
}

void Statement::prepare(Firebird::ITransaction* transaction, const std::string& text)
{
    // A NUL can end the statement early: the server may stop reading at one
    // (after a name it does), even when handed the whole length. Running
    // the part before it (a delete without its where clause) must not happen.
    if (const std::size_t nul = text.find('\0'); nul != std::string::npos)
        throw EIBClientError(
            "The SQL statement holds a NUL character (line "
            + std::to_string(std::count(text.begin(), text.begin() + nul, '\n') + 1)
            + "); remove it: the server would run only the text before it");
    ObjectStatus status;
    // One round trip brings the kind and both descriptions with the prepare.
    statement_ = attachment_->prepare(status.get(), transaction, static_cast<unsigned>(text.size()),
                                      text.c_str(), dialect_,
                                      Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    status.check("IAttachment::prepare");
    type_ = statement_->getType(status.get());
    status.check("IStatement::getType");
    outputMetadata_.reset(statement_->getOutputMetadata(status.get()));
    status.check("IStatement::getOutputMetadata");
    const unsigned count = outputMetadata_->getCount(status.get());
    status.check("IMessageMetadata::getCount");
    for (unsigned i = 0; i < count; ++i)
        columns_.push_back(describeColumn(*outputMetadata_, i));
    messageStride_ = alignedStride(messageLength(status, *outputMetadata_));
    batchRows_ = static_cast<int>(std::max<std::size_t>(kBatchBytes / messageStride_, 1));
    output_.assign(static_cast<std::size_t>(batchRows_) * messageStride_, std::byte{0});
}

void Statement::bindParametersAsNull()
{
    ObjectStatus status;
    OwnedInterface<Firebird::IMessageMetadata> metadata(statement_->getInputMetadata(status.get()));
    status.check("IStatement::getInputMetadata");
    const unsigned count = metadata->getCount(status.get());
    status.check("IMessageMetadata::getCount");
    if (count == 0)
        return;
    input_.assign(messageLength(status, *metadata), std::byte{0});
    // The engine reads every parameter's indicator; -1 is NULL.
    for (unsigned i = 0; i < count; ++i) {
        const unsigned nullOffset = metadata->getNullOffset(status.get(), i);
        status.check("IMessageMetadata::getNullOffset");
        const short null = -1;
        std::copy_n(reinterpret_cast<const std::byte*>(&null), sizeof null, &input_[nullOffset]);
    }
    inputMetadata_ = std::move(metadata);
}

Firebird::ITransaction* Statement::execute(Firebird::ITransaction* transaction, bool singleton)
{
    ObjectStatus status;
    void* const in = inputMetadata_ ? input_.data() : nullptr;
    const StatementCall call(api_, attachmentHandle_);
    // A select's rows come through a cursor, also those that the caller
    // does not read.
    if (!singleton
        && (type_ == isc_info_sql_stmt_select || type_ == isc_info_sql_stmt_select_for_upd)) {
        cursor_ = statement_->openCursor(status.get(), transaction, inputMetadata_.get(), in,
                                         outputMetadata_.get(), 0);
        status.check("IStatement::openCursor");
        return transaction;
    }
    Firebird::ITransaction* const after = statement_->execute(
        status.get(), transaction, inputMetadata_.get(), in,
        singleton ? outputMetadata_.get() : nullptr, singleton ? output_.data() : nullptr);
    status.check("IStatement::execute");
    return after;
}

bool Statement::fetch(RunningStatement& block, int place)
{
    block.beginCall();
    const int result = cursor_->fetchNext(fetchStatus_.get(), output_.data() + offsetOf(place));
    block.endCall();
    if (result == Firebird::IStatus::RESULT_NO_DATA)
        return false;
    fetchStatus_.check("IResultSet::fetchNext");
    return true;
}

void Statement::closeCursor()
{
    if (cursor_ == nullptr)
        return;
    ObjectStatus status;
    cursor_->close(status.get());
    status.check("IResultSet::close");
    cursor_ = nullptr;
}

}  // namespace db
