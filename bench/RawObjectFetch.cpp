#include "RawObjectFetch.h"

#include <dlfcn.h>

#include <firebird/Interface.h>

#include <stdexcept>
#include <vector>

#include "db/client/ClientLibrary.h"
#include "db/client/ParameterBlocks.h"

namespace bench {
namespace {

using Firebird::CheckStatusWrapper;
using Firebird::IMaster;
using Firebird::IMessageMetadata;
using Firebird::IStatus;

// The master interface of the library that the layer has loaded: the same
// file, so both sides measure one client library.
IMaster* master()
{
    static IMaster* const instance = [] {
        db::ClientLibrary::api();
        void* handle = dlopen(db::kClientLibraryName, RTLD_NOW | RTLD_NOLOAD);
        if (handle == nullptr)
            throw std::runtime_error("the client library is not loaded");
        using Entry = IMaster* (*)();
        const auto entry = reinterpret_cast<Entry>(dlsym(handle, "fb_get_master_interface"));
        // The layer's own handle keeps the library loaded.
        dlclose(handle);
        if (entry == nullptr)
            throw std::runtime_error("the client library has no fb_get_master_interface");
        return entry();
    }();
    return instance;
}

// A status of its own for each call sequence; throws the library's text
// when a call failed.
class Status {
public:
    Status() : status_(master()->getStatus()), wrapper_(status_) {}
    ~Status() { status_->dispose(); }
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;

    CheckStatusWrapper* get() { return &wrapper_; }

    void check(const char* call)
    {
        if ((wrapper_.getState() & IStatus::STATE_ERRORS) == 0)
            return;
        char text[1024];
        master()->getUtilInterface()->formatStatus(text, sizeof text, &wrapper_);
        throw std::runtime_error(std::string(call) + ": " + text);
    }

private:
    IStatus* status_;
    CheckStatusWrapper wrapper_;
};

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
    Status status;
    CheckStatusWrapper* const s = status.get();
    Firebird::IProvider* provider = master()->getDispatcher();
    attachment_ = provider->attachDatabase(s, database.c_str(), static_cast<unsigned>(dpb.size()),
                                           reinterpret_cast<const unsigned char*>(dpb.data()));
    provider->release();
    status.check("IProvider::attachDatabase");
}

RawObjectConnection::~RawObjectConnection()
{
    if (attachment_ == nullptr)
        return;
    Status status;
    CheckStatusWrapper* const s = status.get();
    attachment_->detach(s);
    if ((s->getState() & IStatus::STATE_ERRORS) != 0)
        attachment_->release();
}

std::int64_t RawObjectConnection::fetchAll(const std::string& sql)
{
    Status status;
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
