/*
 * Attaches through the object API first, then asks the client library for the legacy handle of
 * that same attachment, so that the caller gets both or an exception.
 */
#include "db/client/Attachment.h"

#include "db/client/ClientLibrary.h"
#include "db/client/StatusVector.h"
#include "db/process/ForkGuard.h"

namespace db {

Attachment attachDatabase(const std::string& name, const std::string& dpb)
{
    const ClientApi& api = ClientLibrary::api();
    const OwnedInterface<Firebird::IProvider> dispatcher(
        api.get_master_interface()->getDispatcher());
    ObjectStatus status;
    Attachment attached;
    {
        const EngineFileCall call;
        attached.object = dispatcher->attachDatabase(
            status.get(), name.c_str(), static_cast<unsigned>(dpb.size()),
            reinterpret_cast<const unsigned char*>(dpb.data()));
    }
    status.check("IProvider::attachDatabase");
    ISC_STATUS_ARRAY legacy{};
    api.get_database_handle(legacy, &attached.handle, attached.object);
    // Without a handle the caller would have nothing to detach by, so the new attachment is ended
    // here, before check throws.
    if (legacy[1] != 0) {
        const EngineFileCall call;
        endOrRelease(attached.object, &Firebird::IAttachment::detach<Firebird::CheckStatusWrapper>);
    }
    check(legacy, "fb_get_database_handle");
    return attached;
}

}  // namespace db
