#pragma once
// The connection, its transaction and its query tied together as the
// program uses them. The window, the tests and the benchmark all wire them
// here, so that what is tested and measured is what runs.

#include "db/base/ConnectionSettings.h"

namespace db {

class TIBDatabase;
class TIBTransaction;
class TIBQuery;

// Sets the database name and the user name and password of the connection
// parameter block from settings, no login prompt, SQL dialect 1, the
// settings' character set and the code page of the session's language
// (read from the environment); a read-write transaction at consistency
// isolation on the database; the query on both, caching rows in blocks of
// 1000. Connects nothing.
void wireComponents(TIBDatabase& database, TIBTransaction& transaction, TIBQuery& query,
                    const ConnectionSettings& settings);

}  // namespace db
