#pragma once
// An attachment as the layer holds it: the object API's interface, which
// prepares and fetches statements, and the legacy handle of the same
// attachment, which everything else uses (information, transactions'
// commits, blobs, cancelling, detaching). The client library keeps one
// attachment behind both; the handle owns it: a detach by the handle
// releases the interface too.

#include <memory>
#include <string>

#include <ibase.h>

#include <firebird/Interface.h>

#include "db/client/StatusVector.h"

namespace db {

struct Attachment {
    Firebird::IAttachment* object = nullptr;
    isc_db_handle handle = 0;
};

// Attaches to name with the parameter block dpb, inside an EngineFileCall
// (ForkGuard.h). Throws EIBInterBaseError.
Attachment attachDatabase(const std::string& name, const std::string& dpb);

// Releases an interface of the object API: for the ones that have no call
// that ends them, or whose ending call failed.
template <class Interface>
struct ReleaseInterface {
    void operator()(Interface* object) const noexcept { object->release(); }
};
template <class Interface>
using OwnedInterface = std::unique_ptr<Interface, ReleaseInterface<Interface>>;

// Ends object by its ending call (close, free, detach, rollback), which
// releases it; when that call fails (a lost connection), lets go of the
// interface alone. Never throws.
template <class Interface, class End>
void endOrRelease(Interface* object, End end) noexcept
{
    ObjectStatus status;
    (object->*end)(status.get());
    if (status.failed())
        object->release();
}

}  // namespace db
