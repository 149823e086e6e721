#pragma once
// The Firebird client library, loaded once by name at run time, and the table
// of every entry point the layer calls. Nothing else in the program names a
// symbol of the library or links against it.

#include <string>

#include <ibase.h>

namespace Firebird {
class IMaster;
}

namespace db {

struct ClientApi {
    decltype(&::isc_attach_database) attach_database;
    decltype(&::isc_detach_database) detach_database;
    decltype(&::isc_database_info) database_info;
    decltype(&::isc_start_multiple) start_multiple;
    decltype(&::isc_commit_transaction) commit_transaction;
    decltype(&::isc_rollback_transaction) rollback_transaction;
    decltype(&::isc_open_blob2) open_blob2;
    decltype(&::isc_get_segment) get_segment;
    decltype(&::isc_close_blob) close_blob;
    decltype(&::isc_blob_info) blob_info;
    decltype(&::isc_sqlcode) sqlcode;
    decltype(&::fb_interpret) interpret;
    decltype(&::isc_vax_integer) vax_integer;
    decltype(&::fb_cancel_operation) cancel_operation;
    decltype(&::isc_dsql_execute_immediate) dsql_execute_immediate;
    Firebird::IMaster* (*get_master_interface)();  // the object API's root
    // The legacy handle of an attachment or transaction that the object API
    // made: both then name the same one.
    decltype(&::fb_get_database_handle) get_database_handle;
    decltype(&::fb_get_transaction_handle) get_transaction_handle;
};

// The library's file name as the dynamic loader looks it up.
inline constexpr const char* kClientLibraryName = "libfbclient.so.2";

class ClientLibrary {
public:
    // The loaded library's entry points. attach_database and detach_database
    // run inside an EngineFileCall, so that no fork() meets the engine's files
    // half opened (ForkGuard.h). The first call loads the library by
    // name; it stays loaded until the program exits. Throws EIBClientError
    // "InterBase library <name> not found in the path. Please install
    // InterBase to use this functionality" when it cannot be loaded or lacks
    // an entry point (then every later call throws the same).
    static const ClientApi& api();

    // Test hook: the name to load instead of kClientLibraryName. Only has an
    // effect before the first api() call.
    static void overrideNameForTesting(std::string name);
};

}  // namespace db
