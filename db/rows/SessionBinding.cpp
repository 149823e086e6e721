#include "db/rows/SessionBinding.h"

#include <firebird/Interface.h>

#include "db/base/Errors.h"
#include "db/client/ClientLibrary.h"
#include "db/client/StatusVector.h"
#include "db/rows/Converters.h"

namespace db {

std::vector<std::string> typeBindings(int odsMajor, int clientMajor)
{
    constexpr int kFirebird4Ods = 13;
    if (odsMajor < kFirebird4Ods)
        return {};
    std::vector<std::string> statements;
    // The converters of INT128 and DECFLOAT need nothing from the library;
    // the zones' names and rules come from Firebird 4's library and headers.
    if (clientMajor < 4) {
        statements.push_back("SET BIND OF INT128 TO VARCHAR");
        statements.push_back("SET BIND OF DECFLOAT TO VARCHAR");
    }
    if (clientMajor < 4 || converter::kTimestampTz == nullptr)
        statements.push_back("SET BIND OF TIME ZONE TO VARCHAR");
    return statements;
}

// isc_get_client_major_version answers 6 from Firebird 3's library (the
// InterBase version it follows); the object API's answer is Firebird's own.
int clientLibraryMajorVersion()
{
    return static_cast<int>(
        ClientLibrary::api().get_master_interface()->getUtilInterface()->getClientVersion() >> 8);
}

void bindTypesForClient(isc_db_handle database, int odsMajor, int dialect)
{
    // The object API is not touched for an older server: it has nothing to bind.
    if (typeBindings(odsMajor, 0).empty())
        return;
    const ClientApi& api = ClientLibrary::api();
    for (const std::string& statement : typeBindings(odsMajor, clientLibraryMajorVersion())) {
        ISC_STATUS_ARRAY status{};
        isc_tr_handle noTransaction = 0;
        api.dsql_execute_immediate(status, &database, &noTransaction, 0, statement.c_str(),
                                   static_cast<unsigned short>(dialect), nullptr);
        check(status, "isc_dsql_execute_immediate");
    }
}

}  // namespace db
