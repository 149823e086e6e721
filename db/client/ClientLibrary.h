#pragma once
// The Firebird client library, loaded once by name at run time, and the table
// of every entry point the layer calls. Nothing else in the program names a
// symbol of the library or links against it.

#include <memory>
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
    decltype(&::isc_dsql_alloc_statement2) dsql_alloc_statement2;
    decltype(&::isc_dsql_prepare) dsql_prepare;
    decltype(&::isc_dsql_sql_info) dsql_sql_info;
    decltype(&::isc_dsql_describe) dsql_describe;
    decltype(&::isc_dsql_describe_bind) dsql_describe_bind;
    decltype(&::isc_dsql_execute) dsql_execute;
    decltype(&::isc_dsql_execute2) dsql_execute2;
    decltype(&::isc_dsql_fetch) dsql_fetch;
    decltype(&::isc_dsql_free_statement) dsql_free_statement;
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

    // Keeps a statement handle's storage alive until the library is unloaded.
    // The library remembers where a handle made by isc_dsql_alloc_statement2
    // lives and zeroes it when the connection goes; a handle whose drop failed
    // (a lost connection) must therefore not be freed by its owner.
    static void retainHandleSlot(std::unique_ptr<isc_stmt_handle> slot);
};

}  // namespace db
