/*
 * Loads the client library on first use and hands out a table of its entry points. The outcome of
 * that one attempt is kept: later calls get the same table or the same exception. Attach and
 * detach are swapped for wrappers that hold an EngineFileCall around the library's own functions,
 * whose addresses stay in two file-level pointers.
 */
#include "db/client/ClientLibrary.h"

#include <dlfcn.h>

#include <optional>
#include <utility>

#include "db/base/Errors.h"
#include "db/process/ForkGuard.h"

namespace db {
namespace {

// The engine opens and closes its files in these two calls (ForkGuard.h).
decltype(&::isc_attach_database) engineAttach = nullptr;
decltype(&::isc_detach_database) engineDetach = nullptr;

ISC_STATUS guardedAttach(ISC_STATUS* status, short nameLength, const ISC_SCHAR* name,
                         isc_db_handle* handle, short dpbLength, const ISC_SCHAR* dpb)
{
    const EngineFileCall call;
    return engineAttach(status, nameLength, name, handle, dpbLength, dpb);
}

ISC_STATUS guardedDetach(ISC_STATUS* status, isc_db_handle* handle)
{
    const EngineFileCall call;
    return engineDetach(status, handle);
}

// Owns the one dlopen handle for the life of the program; its destructor runs
// at exit, after every component is gone.
class LoadedLibrary {
public:
    ~LoadedLibrary()
    {
        if (handle_ != nullptr)
            dlclose(handle_);
    }

    const ClientApi& api()
    {
        // The attempt is made once, whether it succeeds or not; an empty api_ afterwards means
        // that it failed.
        if (!attempted_)
            load();
        if (!api_)
            throw EIBClientError(notFoundMessage());
        return *api_;
    }

    void setName(std::string name)
    {
        // Once loading was tried the name stays fixed, so notFoundMessage names the library that
        // was really looked for.
        if (!attempted_)
            name_ = std::move(name);
    }

private:
    template <class Fn>
    bool resolve(Fn& slot, const char* symbol)
    {
        // The cast checks nothing: symbol must name a function of exactly the type the slot
        // declares.
        slot = reinterpret_cast<Fn>(dlsym(handle_, symbol));
        return slot != nullptr;
    }

    bool resolveAll(ClientApi& a)
    {
        // Stops at the first missing symbol, which leaves the slots after it null.
        return resolve(a.attach_database, "isc_attach_database")
               && resolve(a.detach_database, "isc_detach_database")
               && resolve(a.database_info, "isc_database_info")
               && resolve(a.start_multiple, "isc_start_multiple")
               && resolve(a.commit_transaction, "isc_commit_transaction")
               && resolve(a.rollback_transaction, "isc_rollback_transaction")
               && resolve(a.open_blob2, "isc_open_blob2")
               && resolve(a.get_segment, "isc_get_segment")
               && resolve(a.close_blob, "isc_close_blob") && resolve(a.blob_info, "isc_blob_info")
               && resolve(a.sqlcode, "isc_sqlcode") && resolve(a.interpret, "fb_interpret")
               && resolve(a.vax_integer, "isc_vax_integer")
               && resolve(a.cancel_operation, "fb_cancel_operation")
               && resolve(a.dsql_execute_immediate, "isc_dsql_execute_immediate")
               && resolve(a.get_master_interface, "fb_get_master_interface")
               && resolve(a.get_database_handle, "fb_get_database_handle")
               && resolve(a.get_transaction_handle, "fb_get_transaction_handle");
    }

    void load()
    {
        attempted_ = true;
        // RTLD_NOW binds the library's undefined functions here, so a missing dependency shows as
        // a null handle and not in the middle of a later call.
        handle_ = dlopen(name_.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr)
            return;
        // Filled as a local first: api_ is set only when every symbol was found, so no caller sees
        // a partial table.
        ClientApi a{};
        if (resolveAll(a)) {
            // exchange puts the wrapper in the table and returns the library's address for the
            // wrapper to call. Saving the address after the swap would make guardedAttach call
            // itself.
            engineAttach = std::exchange(a.attach_database, guardedAttach);
            engineDetach = std::exchange(a.detach_database, guardedDetach);
            api_ = a;
        } else {
            dlclose(handle_);
            // Cleared so that the destructor does not close the handle a second time.
            handle_ = nullptr;
        }
    }

    std::string notFoundMessage() const
    {
        return "InterBase library " + name_
               + " not found in the path. Please install InterBase to use this functionality";
    }

    std::string name_ = kClientLibraryName;
    bool attempted_ = false;
    void* handle_ = nullptr;
    std::optional<ClientApi> api_;
};

LoadedLibrary& library()
{
    static LoadedLibrary instance;
    return instance;
}

}  // namespace

const ClientApi& ClientLibrary::api() { return library().api(); }

void ClientLibrary::overrideNameForTesting(std::string name) { library().setName(std::move(name)); }

}  // namespace db
